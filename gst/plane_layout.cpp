/*
 * Decides which raw formats can be scaled as planes of interleaved samples, and describes those
 * planes. formatLayoutOf tests a format against the GStreamer format tables, and
 * scalableFormatsCaps runs it over every raw format, so the caps offered and the layouts accepted
 * cannot drift apart.
 */
#include "plane_layout.h"

namespace {

// Whether the components of `plane` are whole samples of `bytesPerSample`
// bytes, as many as fit in one pixel of `pixelStride` bytes or fewer (the
// rest padding). The tables' offsets are not relied on: some formats give
// them in samples, some not at all.
bool componentsAreSamples(const GstVideoFormatInfo* info, int plane, int bytesPerSample,
                          int pixelStride) {
  int components = 0;
  for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info); ++c) {
    if (GST_VIDEO_FORMAT_INFO_PLANE(info, c) != static_cast<guint>(plane)) continue;
    const int depth = GST_VIDEO_FORMAT_INFO_DEPTH(info, c);
    const int shift = GST_VIDEO_FORMAT_INFO_SHIFT(info, c);
    // A 10-bit component shifted by 6 ends at bit 16 and passes; a 5-bit one of a packed RGB
    // format fails.
    const bool wholeSample = bytesPerSample == 1 ? depth == 8 && shift == 0
                                                 : depth > 8 && depth <= 16 && shift + depth <= 16;
    if (!wholeSample || GST_VIDEO_FORMAT_INFO_PSTRIDE(info, c) != pixelStride) return false;
    ++components;
  }
  // Fewer components than samples is fine: RGBx has 3 in a 4-byte pixel, and the padding is scaled
  // as a fourth channel.
  return components <= pixelStride / bytesPerSample;
}

}  // namespace

// Writes to `layout` only on success, so a refused format leaves the caller's value as it was.
bool formatLayoutOf(GstVideoFormat format, FormatLayout* layout) {
  const GstVideoFormatInfo* info = gst_video_format_get_info(format);
  if (info == nullptr || format == GST_VIDEO_FORMAT_UNKNOWN || format == GST_VIDEO_FORMAT_ENCODED ||
      GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info) == 0 || GST_VIDEO_FORMAT_INFO_IS_TILED(info) ||
      GST_VIDEO_FORMAT_INFO_IS_COMPLEX(info) || GST_VIDEO_FORMAT_INFO_HAS_PALETTE(info))
    return false;
  const bool nativeEndian = (G_BYTE_ORDER == G_LITTLE_ENDIAN) == GST_VIDEO_FORMAT_INFO_IS_LE(info);
  FormatLayout result{};
  result.planeCount = GST_VIDEO_FORMAT_INFO_N_PLANES(info);
  for (int plane = 0; plane < result.planeCount; ++plane) {
    int first = -1;
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info) && first < 0; ++c)
      if (GST_VIDEO_FORMAT_INFO_PLANE(info, c) == static_cast<guint>(plane)) first = static_cast<int>(c);
    // A plane without any component gives no depth or stride to go by.
    if (first < 0) return false;
    const int bytesPerSample = GST_VIDEO_FORMAT_INFO_DEPTH(info, first) > 8 ? 2 : 1;
    const int pixelStride = GST_VIDEO_FORMAT_INFO_PSTRIDE(info, first);
    if (bytesPerSample == 2 && !nativeEndian) return false;
    // The interleaved chroma of NV12 has stride 2 and 1-byte samples, hence 2 channels. In YUY2
    // luma and chroma strides differ within one plane, so componentsAreSamples refuses it.
    if (pixelStride <= 0 || pixelStride % bytesPerSample != 0 || pixelStride / bytesPerSample > 4 ||
        !componentsAreSamples(info, plane, bytesPerSample, pixelStride))
      return false;
    result.planes[plane] = PlaneLayout{pixelStride / bytesPerSample, bytesPerSample, first};
  }
  *layout = result;
  return true;
}

GstCaps* scalableFormatsCaps() {
  GValue formats = G_VALUE_INIT;
  g_value_init(&formats, GST_TYPE_LIST);
  guint count = 0;
  const GstVideoFormat* raw = gst_video_formats_raw(&count);
  for (guint i = 0; i < count; ++i) {
    FormatLayout layout;
    if (!formatLayoutOf(raw[i], &layout)) continue;
    GValue name = G_VALUE_INIT;
    g_value_init(&name, G_TYPE_STRING);
    // The format names are static strings, so the value need not copy them.
    g_value_set_static_string(&name, gst_video_format_to_string(raw[i]));
    gst_value_list_append_and_take_value(&formats, &name);
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", GST_TYPE_INT_RANGE, 1, G_MAXINT,
                                      "height", GST_TYPE_INT_RANGE, 1, G_MAXINT, "framerate",
                                      GST_TYPE_FRACTION_RANGE, 0, 1, G_MAXINT, 1, nullptr);
  // Hands the list over to the caps, so `formats` must not be unset here.
  gst_structure_take_value(gst_caps_get_structure(caps, 0), "format", &formats);
  return caps;
}
