// Caps negotiation of a scaler, as GStreamer's videoscale does it: any size
// and pixel-aspect-ratio on the other side, fixated to keep the display
// aspect ratio.
#ifndef BRESENHAM_GST_SCALED_CAPS_H
#define BRESENHAM_GST_SCALED_CAPS_H

#include <gst/base/gstbasetransform.h>

// `caps` with width, height and pixel-aspect-ratio opened to their full
// ranges (system memory only; other memory passes through unchanged),
// intersected with `filter` when there is one.
GstCaps* scaledCapsOf(GstCaps* caps, GstCaps* filter);

// Fixates `othercaps` (taken) for the fixed `caps` on the other pad: sizes
// and pixel-aspect-ratio that keep the input's display aspect ratio as well
// as what is allowed lets them. Errors are posted on `element`'s bus.
GstCaps* fixateScaledCaps(GstBaseTransform* element, GstPadDirection direction, GstCaps* caps,
                          GstCaps* othercaps);

#endif
