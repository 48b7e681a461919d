// Runs the element's tests on the plugin file of this build tree and on
// GStreamer's videoscale (the peer the negotiation is checked against),
// loaded before any test makes an element. The environment keeps GStreamer
// from scanning the other plugins of the system.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gst_init(&argc, &argv);
  for (const char* file : {BRESENHAM_GST_PLUGIN, VIDEOSCALE_PLUGIN}) {
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(file, &error);
    if (plugin == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", file, error ? error->message : "?");
      return 1;
    }
    gst_object_unref(plugin);
  }
  return RUN_ALL_TESTS();
}
