// The element's output frames against the library's scaling of each plane,
// for every format it takes, over random sizes, mid factors and padded rows.
#include <gst/check/gstharness.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frame_support.h"

namespace {

// The names give bits per sample, then samples per pixel; the initialisers hold samples per pixel
// first, then bytes per sample. k16x4 is thus {4, 2}, a pixel of 8 bytes.
constexpr PlaneShape k8x1{1, 1}, k8x2{2, 1}, k8x3{3, 1}, k8x4{4, 1};
constexpr PlaneShape k16x1{1, 2}, k16x2{2, 2}, k16x4{4, 2};

// One entry per format with its planes in memory order: NV12 is a plane of single samples followed
// by one of pairs. Subsampling is not recorded, so I420 and Y444 have equal entries; plane sizes
// have to come from the frame's video info. The order of the entries does not matter, as the
// template test sorts both lists.
const std::vector<FormatShape>& formatShapes() {
  static const std::vector<FormatShape> shapes = {
      {"GRAY8", {k8x1}},
      {"RGBA", {k8x4}}, {"BGRA", {k8x4}}, {"ARGB", {k8x4}}, {"ABGR", {k8x4}},
      {"RGBx", {k8x4}}, {"BGRx", {k8x4}}, {"xRGB", {k8x4}}, {"xBGR", {k8x4}},
      {"AYUV", {k8x4}}, {"VUYA", {k8x4}},
      {"RGB", {k8x3}}, {"BGR", {k8x3}}, {"v308", {k8x3}}, {"IYU2", {k8x3}},
      {"I420", {k8x1, k8x1, k8x1}}, {"YV12", {k8x1, k8x1, k8x1}}, {"Y42B", {k8x1, k8x1, k8x1}},
      {"Y444", {k8x1, k8x1, k8x1}}, {"Y41B", {k8x1, k8x1, k8x1}}, {"YUV9", {k8x1, k8x1, k8x1}},
      {"YVU9", {k8x1, k8x1, k8x1}}, {"GBR", {k8x1, k8x1, k8x1}}, {"RGBP", {k8x1, k8x1, k8x1}},
      {"BGRP", {k8x1, k8x1, k8x1}},
      {"NV12", {k8x1, k8x2}}, {"NV21", {k8x1, k8x2}}, {"NV16", {k8x1, k8x2}},
      {"NV61", {k8x1, k8x2}}, {"NV24", {k8x1, k8x2}},
      {"GBRA", {k8x1, k8x1, k8x1, k8x1}}, {"A420", {k8x1, k8x1, k8x1, k8x1}},
      {"AV12", {k8x1, k8x2, k8x1}},
      {"GRAY16_LE", {k16x1}},
      {"P010_10LE", {k16x1, k16x2}}, {"P012_LE", {k16x1, k16x2}}, {"P016_LE", {k16x1, k16x2}},
      {"I420_10LE", {k16x1, k16x1, k16x1}}, {"I420_12LE", {k16x1, k16x1, k16x1}},
      {"I422_10LE", {k16x1, k16x1, k16x1}}, {"I422_12LE", {k16x1, k16x1, k16x1}},
      {"Y444_10LE", {k16x1, k16x1, k16x1}}, {"Y444_12LE", {k16x1, k16x1, k16x1}},
      {"Y444_16LE", {k16x1, k16x1, k16x1}}, {"GBR_10LE", {k16x1, k16x1, k16x1}},
      {"GBR_12LE", {k16x1, k16x1, k16x1}},
      {"A420_10LE", {k16x1, k16x1, k16x1, k16x1}}, {"A422_10LE", {k16x1, k16x1, k16x1, k16x1}},
      {"A444_10LE", {k16x1, k16x1, k16x1, k16x1}}, {"GBRA_10LE", {k16x1, k16x1, k16x1, k16x1}},
      {"GBRA_12LE", {k16x1, k16x1, k16x1, k16x1}},
      {"AYUV64", {k16x4}}, {"ARGB64", {k16x4}}, {"ARGB64_LE", {k16x4}}, {"RGBA64_LE", {k16x4}},
      {"BGRA64_LE", {k16x4}}, {"ABGR64_LE", {k16x4}}, {"Y412_LE", {k16x4}},
  };
  return shapes;
}

const FormatShape& shapeOf(const std::string& format) {
  for (const FormatShape& shape : formatShapes())
    if (format == shape.format) return shape;
  // ASSERT macros cannot be used in a function that returns a value, so an unknown format is
  // recorded as a failure and the first entry returned to keep the reference valid.
  ADD_FAILURE() << "no shape for " << format;
  return formatShapes().front();
}

// Filled by position: {64, 48, 64, 17, 0.75f, 8} keeps the width, shrinks the height from 48 to 17
// and adds 8 bytes to each input row.
struct ScaledFrame {
  int srcWidth, srcHeight, dstWidth, dstHeight;
  float midFactor;
  int padding;  // bytes added to each input row
};

// One random frame and what the element made of it, with their layouts.
struct Scaled {
  // One reference to each buffer is owned here. Both pointers start null, so the destructor also
  // works when scaling stopped half way.
  GstBuffer* input = nullptr;
  GstBuffer* output = nullptr;
  // Filled in by scaleThroughElement(); outInfo may be read only once output is not null.
  GstVideoInfo inInfo, outInfo;
  ~Scaled() {
    if (output != nullptr) gst_buffer_unref(output);
    if (input != nullptr) gst_buffer_unref(input);
  }
};

// Returns its result through `scaled` because the ASSERT macros need a void function. A failed one
// leaves this function only, so callers must check output for null before going on.
void scaleThroughElement(const char* format, const ScaledFrame& frame, guint threads,
                         std::mt19937& random, Scaled* scaled) {
  GstHarness* harness = gst_harness_new("bresenhamscale");
  g_object_set(harness->element, "mid-factor", frame.midFactor, "n-threads", threads, nullptr);
  const std::string in = capsText(format, frame.srcWidth, frame.srcHeight);
  const std::string out = capsText(format, frame.dstWidth, frame.dstHeight);
  // Fixing the size on both sides is what makes the element scale: the first caps describe the
  // frames pushed in, the second those it has to deliver.
  gst_harness_set_caps_str(harness, in.c_str(), out.c_str());
  GstCaps* inCaps = gst_caps_from_string(in.c_str());
  const bool parsed = gst_video_info_from_caps(&scaled->inInfo, inCaps);
  gst_caps_unref(inCaps);
  ASSERT_TRUE(parsed);
  scaled->input = randomFrame(scaled->inInfo, frame.padding, random);
  // The push takes over one reference, so an extra one is handed to it; the input is still needed
  // for the comparison.
  ASSERT_EQ(gst_harness_push(harness, gst_buffer_ref(scaled->input)), GST_FLOW_OK);
  scaled->output = gst_harness_pull(harness);
  ASSERT_NE(scaled->output, nullptr);
  // Has to be read before the teardown, which frees the harness.
  scaled->outInfo = negotiatedOutput(harness);
  EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&scaled->outInfo), frame.dstWidth);
  EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&scaled->outInfo), frame.dstHeight);
  gst_harness_teardown(harness);
}

// Scales one random frame through the element and checks it against the
// library plane by plane.
void expectScaledLikeLibrary(const FormatShape& shape, const ScaledFrame& frame, guint threads,
                             std::mt19937& random) {
  SCOPED_TRACE(std::string(shape.format) + " " + std::to_string(frame.srcWidth) + "x" +
               std::to_string(frame.srcHeight) + " -> " + std::to_string(frame.dstWidth) + "x" +
               std::to_string(frame.dstHeight) + " mid " + std::to_string(frame.midFactor) +
               " padding " + std::to_string(frame.padding));
  Scaled scaled;
  scaleThroughElement(shape.format, frame, threads, random, &scaled);
  // A fatal failure in the helper does not end this function; without the check a null buffer
  // would go into the comparison.
  if (scaled.output == nullptr) return;
  expectLibraryPlanes(scaled.input, scaled.inInfo, scaled.output, scaled.outInfo, shape,
                      frame.midFactor);
}

// Reads the formats from the static pad templates of the factory, without creating an element, and
// sorts them for comparison.
std::vector<std::string> templateFormats() {
  GstElementFactory* factory = gst_element_factory_find("bresenhamscale");
  std::vector<std::string> formats;
  for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
    auto* pad = static_cast<GstStaticPadTemplate*>(t->data);
    if (pad->direction != GST_PAD_SINK) continue;
    GstCaps* caps = gst_static_pad_template_get_caps(pad);
    // The list belongs to the caps, so its strings are copied into `formats` before the caps are
    // released. Only the first structure is looked at.
    const GValue* list = gst_structure_get_value(gst_caps_get_structure(caps, 0), "format");
    for (guint i = 0; i < gst_value_list_get_size(list); ++i)
      formats.push_back(g_value_get_string(gst_value_list_get_value(list, i)));
    gst_caps_unref(caps);
  }
  gst_object_unref(factory);
  std::sort(formats.begin(), formats.end());
  return formats;
}

// The formats the element announces are exactly the table's: one whose
// planes GStreamer describes differently from what is expected here shows.
TEST(BresenhamScaleFormats, TemplateListsTheTablesFormats) {
  std::vector<std::string> expected;
  for (const FormatShape& shape : formatShapes()) expected.push_back(shape.format);
  std::sort(expected.begin(), expected.end());
  // Compares sorted vectors rather than sets, so a format listed twice on one side shows as well.
  EXPECT_EQ(templateFormats(), expected);
}

// Every format, over sizes that shrink, enlarge, keep one side, are one
// pixel wide or high, odd (chroma sizes rounded up), at each mid factor,
// with tight and padded input rows.
TEST(BresenhamScaleFormats, EveryFormatEqualsTheLibraryPlaneByPlane) {
  // A fixed seed makes a failure repeatable. The generator runs on from format to format, so each
  // gets other random sizes and pixels.
  std::mt19937 random(38);
  const std::vector<ScaledFrame> fixed = {
      {1, 1, 7, 5, 0.5f, 0},      {9, 7, 1, 1, 0.75f, 6},    {1, 13, 5, 3, 1.0f, 2},
      {17, 1, 4, 6, 0.5f, 4},     {64, 48, 64, 17, 0.75f, 8}, {33, 21, 97, 59, 1.0f, 0},
      {200, 120, 71, 45, 0.5f, 2}};
  // One factor for each of the three random frames below, which index this array with their loop
  // counter.
  const float mids[] = {0.5f, 0.75f, 1.0f};
  for (const FormatShape& shape : formatShapes()) {
    std::vector<ScaledFrame> frames = fixed;
    // `pad` is doubled where it is used, giving 0 to 16 bytes and always an even number, so that a
    // padded row still holds a whole number of 16-bit samples.
    std::uniform_int_distribution<int> size(1, 150), pad(0, 8);
    for (int i = 0; i < 3; ++i)
      frames.push_back({size(random), size(random), size(random), size(random), mids[i],
                        2 * pad(random)});
    for (const ScaledFrame& frame : frames) expectScaledLikeLibrary(shape, frame, 1, random);
    // All frames of a format are tried before stopping, but a failing format ends the test, which
    // keeps one fault from filling the log with the remaining formats.
    if (HasFailure()) return;
  }
}

// I420 and NV12 frames equal the library's own frame functions.
TEST(BresenhamScaleFormats, I420AndNv12EqualTheLibrarysFrameFunctions) {
  std::mt19937 random(420);
  for (const char* format : {"I420", "NV12"}) {
    // The first frame has odd sides on both ends: 75x41 has chroma planes of 38x21, and 32x99 has
    // 16x50. In the second only the output width is odd, 427, which gives a chroma width of 214.
    for (const ScaledFrame& frame : {ScaledFrame{75, 41, 32, 99, 0.5f, 6},
                                     ScaledFrame{640, 360, 427, 240, 0.75f, 0}}) {
      SCOPED_TRACE(format);
      Scaled scaled;
      scaleThroughElement(format, frame, 1, random, &scaled);
      if (scaled.output == nullptr) return;
      GstVideoFrame src, dst;
      ASSERT_TRUE(gst_video_frame_map(&src, &scaled.inInfo, scaled.input, GST_MAP_READ));
      ASSERT_TRUE(gst_video_frame_map(&dst, &scaled.outInfo, scaled.output, GST_MAP_READ));
      // The library's frame into a copy of the element's output frame.
      GstBuffer* expected = gst_buffer_copy_deep(scaled.output);
      // The deep copy shares no memory with the element's output but has its layout, so outInfo
      // describes both, and the library's writes cannot change the frame they are compared with.
      GstVideoFrame want;
      ASSERT_TRUE(gst_video_frame_map(&want, &scaled.outInfo, expected, GST_MAP_WRITE));
      auto plane = [](GstVideoFrame* f, int p) { return static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(f, p)); };
      // Strides are taken from the mapped frame, as the input rows may be padded.
      auto stride = [](GstVideoFrame* f, int p) { return GST_VIDEO_FRAME_PLANE_STRIDE(f, p); };
      int code;
      if (std::string(format) == "I420")
        code = bresenhamScaleI420(plane(&want, 0), stride(&want, 0), plane(&want, 1), stride(&want, 1),
                                  plane(&want, 2), stride(&want, 2), plane(&src, 0), stride(&src, 0),
                                  plane(&src, 1), stride(&src, 1), plane(&src, 2), stride(&src, 2),
                                  frame.srcWidth, frame.srcHeight, frame.dstWidth, frame.dstHeight,
                                  frame.midFactor);
      else
        code = bresenhamScaleNV12(plane(&want, 0), stride(&want, 0), plane(&want, 1), stride(&want, 1),
                                  plane(&src, 0), stride(&src, 0), plane(&src, 1), stride(&src, 1),
                                  frame.srcWidth, frame.srcHeight, frame.dstWidth, frame.dstHeight,
                                  frame.midFactor);
      ASSERT_EQ(code, BRESENHAM_SCALER_OK);
      const FormatShape& shape = shapeOf(format);
      // EXPECT_TRUE on == rather than EXPECT_EQ, which would print the contents of both planes on
      // a mismatch.
      for (guint p = 0; p < shape.planes.size(); ++p)
        EXPECT_TRUE(packedPlane(dst, p, shape.planes[p]) == packedPlane(want, p, shape.planes[p]))
            << "plane " << p;
      // The frames are unmapped before their buffers are released; `scaled` lets go of its two
      // only at the end of the iteration.
      gst_video_frame_unmap(&want);
      gst_video_frame_unmap(&dst);
      gst_video_frame_unmap(&src);
      gst_buffer_unref(expected);
    }
  }
}

// Large enough frames for the library to split them into bands: two
// threads give the bytes of one.
TEST(BresenhamScaleThreads, TwoThreadsGiveTheBytesOfOne) {
  for (const ScaledFrame& frame : {ScaledFrame{1920, 1080, 1280, 720, 0.75f, 4},
                                   ScaledFrame{1280, 720, 1920, 1080, 0.5f, 0}}) {
    // One interleaved format, one with three planes and one with 16-bit samples.
    for (const char* format : {"BGRA", "I420", "RGBA64_LE"}) {
      for (guint threads : {1u, 2u}) {
        std::mt19937 random(7);  // the same frame for both thread counts
        SCOPED_TRACE("n-threads " + std::to_string(threads));
        // The two outputs are not compared with each other: each must equal the library's planes
        // for the same input, and so they equal one another.
        expectScaledLikeLibrary(shapeOf(format), frame, threads, random);
      }
    }
  }
}

// A new input size mid-stream renegotiates and rebuilds the plans; so does
// a new mid factor between frames.
TEST(BresenhamScaleStream, SizeAndMidFactorChangesMidStreamRebuildThePlans) {
  std::mt19937 random(5);
  const FormatShape& shape = shapeOf("NV12");
  GstHarness* harness = gst_harness_new("bresenhamscale");
  // Only the output size is fixed, and it stays 50x30 throughout; the input caps change with each
  // step.
  gst_harness_set_sink_caps_str(harness, "video/x-raw,width=50,height=30");
  struct Step { int width, height; float midFactor; };
  // The second step changes only the factor, the third only the input size. The fourth has the
  // output's own size, so nothing is left to scale, and the last has to leave that state and scale
  // again.
  for (const Step& step : {Step{120, 80, 0.5f}, Step{120, 80, 1.0f}, Step{37, 91, 1.0f},
                           Step{50, 30, 0.75f}, Step{641, 3, 0.75f}}) {
    SCOPED_TRACE(std::to_string(step.width) + "x" + std::to_string(step.height));
    // Set on the running element, before the frame that it is to apply to is pushed.
    g_object_set(harness->element, "mid-factor", step.midFactor, nullptr);
    const std::string in = capsText(shape.format, step.width, step.height);
    gst_harness_set_src_caps_str(harness, in.c_str());
    GstVideoInfo inInfo;
    GstCaps* inCaps = gst_caps_from_string(in.c_str());
    ASSERT_TRUE(gst_video_info_from_caps(&inInfo, inCaps));
    gst_caps_unref(inCaps);
    GstBuffer* input = randomFrame(inInfo, 2, random);
    // The extra reference keeps the input alive for the comparisons after the push has taken its
    // own.
    ASSERT_EQ(gst_harness_push(harness, gst_buffer_ref(input)), GST_FLOW_OK);
    GstBuffer* output = gst_harness_pull(harness);
    const GstVideoInfo outInfo = negotiatedOutput(harness);
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&outInfo), 50);
    EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&outInfo), 30);
    // Equal sizes pass the frame through untouched.
    if (step.width == 50 && step.height == 30) {
      // Compares pointers: the very buffer that went in has to come out, not a copy with equal
      // bytes.
      EXPECT_EQ(output, input);
    }
    // Checked for the passed-through frame too, so the library's scaling to an equal size must
    // give back the input's bytes.
    expectLibraryPlanes(input, inInfo, output, outInfo, shape, step.midFactor);
    // Both releases are needed even when output and input are the same buffer, since it then
    // carries two references: the one pulled and the one kept.
    gst_buffer_unref(output);
    gst_buffer_unref(input);
  }
  gst_harness_teardown(harness);
}

}  // namespace
