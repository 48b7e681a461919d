// Runs the element's tests on the plugin file of this build tree, loaded
// before any test makes an element.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gst_init(&argc, &argv);
  GError* error = nullptr;
  GstPlugin* plugin = gst_plugin_load_file(BRESENHAM_GST_PLUGIN, &error);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", BRESENHAM_GST_PLUGIN, error ? error->message : "?");
    return 1;
  }
  gst_object_unref(plugin);
  return RUN_ALL_TESTS();
}
