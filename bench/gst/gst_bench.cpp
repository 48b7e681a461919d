// Frames per second of bresenhamscale, videoscale method=nearest-neighbour
// and method=bilinear in the same pipelines, run alternately, the pipeline
// without a scaler taken off; and the element's time per frame over the
// library's plans run on the same frame (what the element itself costs).
//   gst_bench PLUGIN_FILE [FRAMES [ROUNDS]]
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bresenham_scaler.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its values by copy, so the sort leaves the caller's order alone, and needs at least one
// value. Five rounds give index 2, the true middle; an even count gives the upper of the two
// middle values, index 60 of 120.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One conversion. The format is spelt as GStreamer spells it, since it goes both into the caps
// string and to gst_video_format_from_string.
struct Case {
  const char* format;
  int srcWidth, srcHeight, dstWidth, dstHeight;
};

struct Handoffs {
  int count = 0;
  Clock::time_point first, last;
};

// Has the signature of fakesink's handoff signal and runs on the pipeline's streaming thread. It
// takes no lock: msPerFrame reads the fields after the pipeline has gone back to NULL.
void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
  auto* handoffs = static_cast<Handoffs*>(data);
  const Clock::time_point now = Clock::now();
  // The first call sets both times, so the span starts at zero and grows with each later frame.
  if (handoffs->count++ == 0) handoffs->first = now;
  handoffs->last = now;
}

// The caps filter for one side of the scaler, so that negotiation has no freedom left. For the
// first case with output true it gives
// video/x-raw,format=I420,width=1280,height=720,pixel-aspect-ratio=1/1.
std::string caps(const Case& c, bool output) {
  return std::string("video/x-raw,format=") + c.format + ",width=" +
         std::to_string(output ? c.dstWidth : c.srcWidth) + ",height=" +
         std::to_string(output ? c.dstHeight : c.srcHeight) + ",pixel-aspect-ratio=1/1";
}

// Milliseconds a frame in the steady state: from the first frame reaching
// the sink to the last, over the frames between.
double msPerFrame(const Case& c, const std::string& element, int frames) {
  // The test picture is drawn once and imagefreeze repeats it, so the source costs next to nothing
  // per frame. The limit on imagefreeze also ends the stream with the EOS that the wait below
  // depends on.
  std::string description = "videotestsrc num-buffers=1 pattern=smpte ! imagefreeze num-buffers=" +
                            std::to_string(frames) + " ! " + caps(c, false) + " ! ";
  // An empty element gives the baseline pipeline. It leaves out the output caps too, because
  // without a scaler the source size could not meet them.
  if (!element.empty()) description += element + " ! " + caps(c, true) + " ! ";
  // With sync=false the sink takes frames as fast as they come instead of waiting for their
  // timestamps. Handoff signals are off by default and have to be asked for.
  description += "fakesink name=sink sync=false signal-handoffs=true";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (pipeline == nullptr) {
    std::fprintf(stderr, "%s: %s\n", description.c_str(), error->message);
    std::exit(1);
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  Handoffs handoffs;
  // Connected before the pipeline plays, so that the first frame is counted. The handler holds a
  // pointer to a local, which must therefore outlive the streaming.
  g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &handoffs);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Blocks without a time limit until the stream has ended or an element reports an error; other
  // messages are dropped on the way.
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    gst_message_parse_error(message, &error, nullptr);
    std::fprintf(stderr, "%s: %s\n", description.c_str(), error->message);
    std::exit(1);
  }
  gst_message_unref(message);
  gst_object_unref(bus);
  // Going to NULL stops the streaming threads, so it comes before the pipeline is released and
  // before the handoffs are read.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  // The division below trusts the requested count, so a run that delivered another number of
  // frames ends the program rather than giving a wrong time.
  if (handoffs.count != frames) {
    std::fprintf(stderr, "%s: %d frames of %d\n", description.c_str(), handoffs.count, frames);
    std::exit(1);
  }
  // There is one interval fewer than there are frames: 120 frames span 119. Start-up before the
  // first handoff stays out of the figure. Needs at least two frames.
  return std::chrono::duration<double, std::milli>(handoffs.last - handoffs.first).count() /
         (frames - 1);
}

// The library's plans for the planes of the case's format, run on one frame
// as the element runs them: milliseconds a frame, the median of `runs`.
double libraryMsPerFrame(const Case& c, int threads, int runs) {
  const GstVideoFormat format = gst_video_format_from_string(c.format);
  GstVideoInfo in, out;
  // Filling in the video info also works out the plane offsets, strides and total size that the
  // buffers and the plan runs below use.
  gst_video_info_set_format(&in, format, c.srcWidth, c.srcHeight);
  gst_video_info_set_format(&out, format, c.dstWidth, c.dstHeight);
  // Both vectors are written in full as they are built, so their pages are already mapped when the
  // timing starts.
  std::vector<uint8_t> src(in.size, 100), dst(out.size);
  std::vector<BresenhamScalerPlan*> plans;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&in); ++p) {
    gint component[GST_VIDEO_MAX_COMPONENTS];
    // Lists the components stored in plane p; the first one stands for the plane, as they share
    // its size and pixel stride. For NV12 at 1920x1080, plane 1 holds U and V and gives 960x540
    // with a pixel stride of 2.
    gst_video_format_info_component(in.finfo, p, component);
    BresenhamScalerPlan* plan = nullptr;
    bresenhamScalerPlanCreate(&plan, GST_VIDEO_INFO_COMP_WIDTH(&in, component[0]),
                              GST_VIDEO_INFO_COMP_HEIGHT(&in, component[0]),
                              GST_VIDEO_INFO_COMP_WIDTH(&out, component[0]),
                              GST_VIDEO_INFO_COMP_HEIGHT(&out, component[0]),
                              GST_VIDEO_INFO_COMP_PSTRIDE(&in, component[0]), 1, 0.5f);
    plans.push_back(plan);
  }
  std::vector<double> times;
  // One time covers all planes of the frame. Making and destroying the plans stays outside it.
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point start = Clock::now();
    for (guint p = 0; p < plans.size(); ++p)
      bresenhamScalerPlanRunThreaded(plans[p], dst.data() + out.offset[p], out.stride[p],
                                     src.data() + in.offset[p], in.stride[p], threads);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  for (BresenhamScalerPlan* plan : plans) bresenhamScalerPlanDestroy(plan);
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  // Removes GStreamer's own options from argv, so the positional arguments are counted after it.
  gst_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PLUGIN_FILE [FRAMES [ROUNDS]]\n", argv[0]);
    return 2;
  }
  GError* error = nullptr;
  // Registers the element from the given file, so that gst_parse_launch can find bresenhamscale by
  // name.
  if (gst_plugin_load_file(argv[1], &error) == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error->message);
    return 1;
  }
  const int frames = argc > 2 ? std::atoi(argv[2]) : 120;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  // Each format is reduced to 2/3, reduced to 1/2 and enlarged to 3/2 of its size per side.
  const Case cases[] = {
      {"I420", 1920, 1080, 1280, 720}, {"NV12", 1920, 1080, 1280, 720}, {"BGRA", 1920, 1080, 1280, 720},
      {"I420", 3840, 2160, 1920, 1080}, {"NV12", 3840, 2160, 1920, 1080}, {"BGRA", 3840, 2160, 1920, 1080},
      {"I420", 1280, 720, 1920, 1080}, {"NV12", 1280, 720, 1920, 1080}, {"BGRA", 1280, 720, 1920, 1080},
  };
  // The order matters: entry 0 is the baseline, and the table below picks the others by index
  // through net(1) to net(4).
  const std::vector<std::string> elements = {
      "", "bresenhamscale n-threads=1", "bresenhamscale n-threads=2",
      "videoscale method=nearest-neighbour", "videoscale method=bilinear"};
  std::printf("SIMD level %s; %d frames a run, median of %d alternate rounds; ms a frame with the\n"
              "pipeline without a scaler (base) taken off; element/library: bresenhamscale over\n"
              "the library's plans on the same frame, one thread; library2: those plans on two\n"
              "threads, and one thread's time over theirs.\n\n",
              bresenhamScalerSimdLevel(), frames, rounds);
  std::printf("%-5s %-21s %6s %8s %8s %8s %8s %7s %7s %8s %6s %8s %7s\n", "fmt", "sizes", "base",
              "bresen1", "bresen2", "nearest", "bilin", "x near", "2 thr", "library", "e/lib",
              "library2", "lib 2 thr");
  for (const Case& c : cases) {
    std::vector<std::vector<double>> times(elements.size());
    // Rounds are the outer loop, so a slow spell of the machine falls on all the pipelines and not
    // on one of them.
    for (int r = 0; r < rounds; ++r)
      for (size_t e = 0; e < elements.size(); ++e) times[e].push_back(msPerFrame(c, elements[e], frames));
    std::vector<double> ms;
    for (const auto& t : times) ms.push_back(median(t));
    const double base = ms[0];
    // Scaler time without the pipeline: a median of 1.9 over a base of 0.4 gives 1.5 ms. The floor
    // keeps the ratios below from dividing by zero or a negative number when noise puts a run
    // under the base.
    auto net = [&](size_t e) { return std::max(ms[e] - base, 1e-6); };
    const double library = libraryMsPerFrame(c, 1, frames);
    const double library2 = libraryMsPerFrame(c, 2, frames);
    char sizes[32];
    std::snprintf(sizes, sizeof sizes, "%dx%d->%dx%d", c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight);
    // Ratios above 1 favour bresenhamscale over nearest and two threads over one: net(3) of 3.0
    // over net(1) of 1.5 prints 2.00.
    std::printf("%-5s %-21s %6.3f %8.3f %8.3f %8.3f %8.3f %7.2f %7.2f %8.3f %6.2f %8.3f %7.2f\n",
                c.format, sizes, base, net(1), net(2), net(3), net(4), net(3) / net(1),
                net(1) / net(2), library, net(1) / library, library2, library / library2);
    std::fflush(stdout);
  }
  return 0;
}
