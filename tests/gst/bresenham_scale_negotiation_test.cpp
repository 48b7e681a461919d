// Negotiation against GStreamer's own videoscale, passthrough, and what the
// element refuses: caps it cannot scale, property values out of range, and
// frames that cannot be mapped.
#include <gst/check/gstharness.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "frame_support.h"

namespace {

struct Negotiated {
  int width = 0, height = 0, parN = 1, parD = 1;
  bool operator==(const Negotiated& o) const {
    return width == o.width && height == o.height && parN == o.parN && parD == o.parD;
  }
};

std::ostream& operator<<(std::ostream& out, const Negotiated& n) {
  return out << n.width << "x" << n.height << " par " << n.parN << "/" << n.parD;
}

// The output caps `element` settles on between `upstream` and what
// `downstream` accepts, once a frame has gone through.
Negotiated negotiate(const char* element, const std::string& upstream, const char* downstream) {
  GstHarness* harness = gst_harness_new(element);
  if (std::string(element) == "videoscale")
    g_object_set(harness->element, "method", 0, nullptr);  // nearest-neighbour
  gst_harness_set_src_caps_str(harness, upstream.c_str());
  gst_harness_set_sink_caps_str(harness, downstream);
  GstVideoInfo info;
  GstCaps* caps = gst_caps_from_string(upstream.c_str());
  EXPECT_TRUE(gst_video_info_from_caps(&info, caps));
  gst_caps_unref(caps);
  EXPECT_EQ(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, info.size, nullptr)),
            GST_FLOW_OK);
  gst_buffer_unref(gst_harness_pull(harness));
  const GstVideoInfo out = negotiatedOutput(harness);
  gst_harness_teardown(harness);
  return {GST_VIDEO_INFO_WIDTH(&out), GST_VIDEO_INFO_HEIGHT(&out), GST_VIDEO_INFO_PAR_N(&out),
          GST_VIDEO_INFO_PAR_D(&out)};
}

struct NegotiationCase {
  const char* upstream;    // format, size and pixel-aspect-ratio of the input
  const char* downstream;  // what the sink accepts
  Negotiated expected;
};

// One size downstream (the other keeps the display aspect ratio), both, a
// pixel-aspect-ratio on either side, nothing at all; each as videoscale
// settles it.
TEST(BresenhamScaleNegotiation, SettlesOnWhatVideoscaleSettlesOn) {
  const NegotiationCase cases[] = {
      {"format=I420,width=1920,height=1080", "video/x-raw,width=1280,pixel-aspect-ratio=1/1",
       {1280, 720, 1, 1}},
      {"format=I420,width=1920,height=1080", "video/x-raw,height=480,pixel-aspect-ratio=1/1",
       {853, 480, 1, 1}},
      // A free pixel-aspect-ratio keeps the display aspect ratio by itself.
      {"format=I420,width=1920,height=1080", "video/x-raw,width=1280", {1280, 1080, 3, 2}},
      {"format=BGRA,width=320,height=240,pixel-aspect-ratio=1/1",
       "video/x-raw,height=100,pixel-aspect-ratio=1/1", {133, 100, 1, 1}},
      {"format=BGRA,width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,height=100",
       {320, 100, 5, 12}},
      {"format=NV12,width=720,height=576,pixel-aspect-ratio=16/15",
       "video/x-raw,pixel-aspect-ratio=1/1", {768, 576, 1, 1}},
      {"format=NV12,width=720,height=576,pixel-aspect-ratio=16/15",
       "video/x-raw,width=640,height=360", {640, 360, 0, 0}},
      {"format=GRAY8,width=33,height=17", "video/x-raw,width=[1,20]", {20, 17, 0, 0}},
      {"format=RGB,width=640,height=480,pixel-aspect-ratio=4/3",
       "video/x-raw,width=400,pixel-aspect-ratio=1/1", {400, 225, 1, 1}},
      {"format=GRAY16_LE,width=101,height=7", "video/x-raw,width=1,height=1", {1, 1, 0, 0}},
      {"format=Y444,width=64,height=48", "video/x-raw", {64, 48, 1, 1}},
  };
  for (const NegotiationCase& c : cases) {
    const std::string upstream = std::string("video/x-raw,framerate=25/1,") + c.upstream;
    SCOPED_TRACE(upstream + " to " + c.downstream);
    const Negotiated ours = negotiate("bresenhamscale", upstream, c.downstream);
    EXPECT_EQ(ours, negotiate("videoscale", upstream, c.downstream));
    EXPECT_EQ(ours.width, c.expected.width);
    EXPECT_EQ(ours.height, c.expected.height);
    if (c.expected.parD != 0) {
      EXPECT_EQ(ours.parN, c.expected.parN);
      EXPECT_EQ(ours.parD, c.expected.parD);
    }
  }
}

// Equal sizes: the element passes frames through, the very same buffers.
TEST(BresenhamScaleNegotiation, EqualSizesPassThrough) {
  GstHarness* harness = gst_harness_new("bresenhamscale");
  gst_harness_set_caps_str(harness, capsText("RGBx", 31, 9).c_str(), capsText("RGBx", 31, 9).c_str());
  GstBuffer* input = gst_buffer_new_allocate(nullptr, 31 * 4 * 9 + 4 * 8, nullptr);
  ASSERT_EQ(gst_harness_push(harness, gst_buffer_ref(input)), GST_FLOW_OK);
  GstBuffer* output = gst_harness_pull(harness);
  EXPECT_EQ(output, input);
  EXPECT_TRUE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(harness->element)));
  gst_buffer_unref(output);
  gst_buffer_unref(input);
  gst_harness_teardown(harness);
}

// The first error message the element has posted, or "".
std::string errorOn(GstBus* bus) {
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  if (message == nullptr) return "";
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string text = error->message;
  g_error_free(error);
  gst_message_unref(message);
  return text;
}

// Caps it cannot scale are refused at negotiation: packed sub-byte and
// macro-pixel formats, the opposite byte order, interlaced video, a format
// change; the frame is not negotiated, nothing crashes.
TEST(BresenhamScaleRefusals, CapsItCannotScaleAreNotNegotiated) {
  struct Refused { const char* upstream; const char* downstream; };
  const Refused cases[] = {
      {"format=YUY2,width=64,height=48", "video/x-raw,width=32"},
      {"format=RGB16,width=64,height=48", "video/x-raw,width=32"},
      {"format=GRAY16_BE,width=64,height=48", "video/x-raw,width=32"},
      {"format=v210,width=64,height=48", "video/x-raw,width=32"},
      {"format=I420,width=64,height=48", "video/x-raw,format=NV12,width=32"},
      {"format=I420,width=64,height=48,interlace-mode=interleaved", "video/x-raw,width=32"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.upstream);
    GstHarness* harness = gst_harness_new("bresenhamscale");
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(harness->element, bus);
    gst_harness_set_src_caps_str(harness, (std::string("video/x-raw,framerate=25/1,") + c.upstream).c_str());
    gst_harness_set_sink_caps_str(harness, c.downstream);
    const GstFlowReturn flow = gst_harness_push(harness, gst_buffer_new_allocate(nullptr, 64 * 48 * 4, nullptr));
    EXPECT_EQ(flow, GST_FLOW_NOT_NEGOTIATED);
    if (std::string(c.upstream).find("interlace") != std::string::npos) {
      EXPECT_EQ(errorOn(bus), "Cannot scale interlaced video");
    }
    gst_element_set_bus(harness->element, nullptr);
    gst_object_unref(bus);
    gst_harness_teardown(harness);
  }
}

void ignoreWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
  ++*static_cast<int*>(count);
}

// Values outside a property's range are refused by GLib with a warning and
// leave the property as it was.
TEST(BresenhamScaleRefusals, PropertyValuesOutOfRangeAreRefused) {
  GstElement* element = gst_element_factory_make("bresenhamscale", nullptr);
  int warnings = 0;
  const guint handler = g_log_set_handler("GLib-GObject", G_LOG_LEVEL_WARNING, ignoreWarning, &warnings);
  g_object_set(element, "mid-factor", 0.75f, "n-threads", 2u, nullptr);
  g_object_set(element, "mid-factor", 0.49f, nullptr);
  g_object_set(element, "mid-factor", 1.01f, nullptr);
  g_object_set(element, "mid-factor", std::nanf(""), nullptr);
  g_object_set(element, "n-threads", static_cast<guint>(G_MAXINT) + 1u, nullptr);
  g_log_remove_handler("GLib-GObject", handler);
  float midFactor = 0;
  guint threads = 0;
  g_object_get(element, "mid-factor", &midFactor, "n-threads", &threads, nullptr);
  EXPECT_EQ(warnings, 4);
  EXPECT_EQ(midFactor, 0.75f);
  EXPECT_EQ(threads, 2u);
  // The defaults.
  gst_object_unref(element);
  element = gst_element_factory_make("bresenhamscale", nullptr);
  g_object_get(element, "mid-factor", &midFactor, "n-threads", &threads, nullptr);
  EXPECT_EQ(midFactor, 0.5f);
  EXPECT_EQ(threads, 1u);
  gst_object_unref(element);
}

// A frame too small for its caps cannot be mapped, and one whose video meta
// puts rows past its memory is not read: each an error on the bus and a
// flow error, and the next good frame is scaled again.
TEST(BresenhamScaleRefusals, AFrameThatCannotBeMappedIsAnErrorOnTheBus) {
  GstHarness* harness = gst_harness_new("bresenhamscale");
  GstBus* bus = gst_bus_new();
  gst_element_set_bus(harness->element, bus);
  gst_harness_set_caps_str(harness, capsText("BGRA", 64, 48).c_str(), capsText("BGRA", 30, 20).c_str());
  EXPECT_EQ(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, 100, nullptr)), GST_FLOW_ERROR);
  EXPECT_EQ(errorOn(bus), "Cannot map the input frame");
  GstBuffer* overrun = gst_buffer_new_allocate(nullptr, 64 * 48 * 4, nullptr);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
  gint strides[GST_VIDEO_MAX_PLANES] = {64 * 4 + 64};
  gst_buffer_add_video_meta_full(overrun, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_BGRA, 64, 48, 1,
                                 offsets, strides);
  EXPECT_EQ(gst_harness_push(harness, overrun), GST_FLOW_ERROR);
  EXPECT_EQ(errorOn(bus), "Frame plane 0 lies outside its memory");
  EXPECT_EQ(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, 64 * 48 * 4, nullptr)), GST_FLOW_OK);
  gst_buffer_unref(gst_harness_pull(harness));
  gst_element_set_bus(harness->element, nullptr);
  gst_object_unref(bus);
  gst_harness_teardown(harness);
}

}  // namespace
