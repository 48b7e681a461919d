// Frames for the element's tests: random input frames with padded rows, the
// library's scaling of each of their planes, and a harness around the
// element.
#pragma once

#include <gst/check/gstharness.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bresenham_scaler.h"

// How a format's planes lie, as the tests expect them: pixels of `channels`
// samples of `bytes` bytes (written out here, not derived from GStreamer's
// tables, so that the element's reading of those is what is tested).
struct PlaneShape {
  int channels;
  int bytes;
};
struct FormatShape {
  const char* format;
  std::vector<PlaneShape> planes;
};

inline std::string capsText(const char* format, int width, int height) {
  return std::string("video/x-raw,format=") + format + ",width=" + std::to_string(width) +
         ",height=" + std::to_string(height) + ",framerate=30/1";
}

// A frame of `info`'s format and size whose rows are `padding` bytes longer
// than GstVideoInfo's own, random bytes throughout, described by a video
// meta.
inline GstBuffer* randomFrame(const GstVideoInfo& info, int padding, std::mt19937& random) {
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {};
  gsize size = 0;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    gint component[GST_VIDEO_MAX_COMPONENTS];
    gst_video_format_info_component(info.finfo, p, component);
    strides[p] = GST_VIDEO_INFO_PLANE_STRIDE(&info, p) + padding;
    offsets[p] = size;
    size += static_cast<gsize>(strides[p]) * GST_VIDEO_INFO_COMP_HEIGHT(&info, component[0]);
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  for (gsize i = 0; i < size; ++i) map.data[i] = static_cast<guint8>(random());
  gst_buffer_unmap(buffer, &map);
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                                 GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                 GST_VIDEO_INFO_N_PLANES(&info), offsets, strides);
  return buffer;
}

// The library's scaling of plane `p` of `in` to the size `out` gives it, in
// packed rows.
inline std::vector<uint8_t> libraryPlane(const GstVideoFrame& in, const GstVideoInfo& out, guint p,
                                         PlaneShape shape, float midFactor) {
  gint component[GST_VIDEO_MAX_COMPONENTS];
  gst_video_format_info_component(out.finfo, p, component);
  const int srcWidth = GST_VIDEO_FRAME_COMP_WIDTH(&in, component[0]);
  const int srcHeight = GST_VIDEO_FRAME_COMP_HEIGHT(&in, component[0]);
  const int dstWidth = GST_VIDEO_INFO_COMP_WIDTH(&out, component[0]);
  const int dstHeight = GST_VIDEO_INFO_COMP_HEIGHT(&out, component[0]);
  const int row = dstWidth * shape.channels * shape.bytes;
  std::vector<uint8_t> plane(static_cast<size_t>(row) * dstHeight);
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&in, p);
  const int code =
      shape.bytes == 1
          ? bresenhamScalePixels(plane.data(), row,
                                 static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&in, p)),
                                 stride, srcWidth, srcHeight, dstWidth, dstHeight, shape.channels,
                                 midFactor)
          : bresenhamScalePixels16(reinterpret_cast<uint16_t*>(plane.data()), row / 2,
                                   static_cast<const uint16_t*>(GST_VIDEO_FRAME_PLANE_DATA(&in, p)),
                                   stride / 2, srcWidth, srcHeight, dstWidth, dstHeight,
                                   shape.channels, midFactor);
  EXPECT_EQ(code, BRESENHAM_SCALER_OK);
  return plane;
}

// Rows of plane `p` of `frame`, without the padding between them.
inline std::vector<uint8_t> packedPlane(const GstVideoFrame& frame, guint p, PlaneShape shape) {
  gint component[GST_VIDEO_MAX_COMPONENTS];
  gst_video_format_info_component(frame.info.finfo, p, component);
  const int row = GST_VIDEO_FRAME_COMP_WIDTH(&frame, component[0]) * shape.channels * shape.bytes;
  const int height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, component[0]);
  std::vector<uint8_t> plane(static_cast<size_t>(row) * height);
  const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
  for (int y = 0; y < height; ++y)
    std::memcpy(plane.data() + static_cast<size_t>(y) * row,
                data + static_cast<ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p), row);
  return plane;
}

// Expects every plane of `output` to equal the library's scaling of that
// plane of `input`.
inline void expectLibraryPlanes(GstBuffer* input, const GstVideoInfo& inInfo, GstBuffer* output,
                                const GstVideoInfo& outInfo, const FormatShape& shape,
                                float midFactor) {
  GstVideoFrame in, out;
  ASSERT_TRUE(gst_video_frame_map(&in, &inInfo, input, GST_MAP_READ));
  ASSERT_TRUE(gst_video_frame_map(&out, &outInfo, output, GST_MAP_READ));
  ASSERT_EQ(GST_VIDEO_FRAME_N_PLANES(&out), shape.planes.size());
  for (guint p = 0; p < shape.planes.size(); ++p)
    EXPECT_TRUE(packedPlane(out, p, shape.planes[p]) ==
                libraryPlane(in, outInfo, p, shape.planes[p], midFactor))
        << "plane " << p;
  gst_video_frame_unmap(&out);
  gst_video_frame_unmap(&in);
}

// The caps that the harness's sink pad has been given.
inline GstVideoInfo negotiatedOutput(GstHarness* harness) {
  GstCaps* caps = gst_pad_get_current_caps(harness->sinkpad);
  GstVideoInfo info;
  gst_video_info_init(&info);
  EXPECT_NE(caps, nullptr);
  if (caps != nullptr) {
    EXPECT_TRUE(gst_video_info_from_caps(&info, caps));
    gst_caps_unref(caps);
  }
  return info;
}
