// The element `bresenhamscale`: a GstVideoFilter that resizes raw video
// with the library's plans, one per plane, made when the caps are set.
#ifndef BRESENHAM_GST_BRESENHAM_SCALE_H
#define BRESENHAM_GST_BRESENHAM_SCALE_H

#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_BRESENHAM_SCALE (gst_bresenham_scale_get_type())
G_DECLARE_FINAL_TYPE(GstBresenhamScale, gst_bresenham_scale, GST, BRESENHAM_SCALE, GstVideoFilter)

G_END_DECLS

#endif
