// The plugin `bresenhamscaler` and its one element.
#include <gst/gst.h>

#include "bresenham_scale.h"

#ifndef PACKAGE
// Used by GST_PLUGIN_DEFINE below, for builds that do not define it.
#define PACKAGE "bresenham-scaler"
#endif

static gboolean plugin_init(GstPlugin* plugin) {
  // With rank NONE, autoplugging passes the element over; a pipeline must name it.
  return gst_element_register(plugin, "bresenhamscale", GST_RANK_NONE, GST_TYPE_BRESENHAM_SCALE);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, bresenhamscaler,
                  "Video scaling with the integer-only Bresenham scaler", plugin_init,
                  BRESENHAM_GST_VERSION, "MIT/X11", "bresenham-scaler", "Bresenham scale comparison")
