// FFmpeg's swscale as video tools drive it: one context per pair of sizes
// and formats, made once, its slice threads at 1, then sws_scale per frame.
#include <array>
#include <memory>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "peer_scalers.h"

namespace {

// The plane count decides first, so planar frames are told apart without looking at the sample
// type. A single plane goes by its cv::Mat type, and one without an entry here, such as CV_16UC4,
// gives AV_PIX_FMT_NONE, which the caller turns into an error.
AVPixelFormat swscaleFormat(const BenchFrame& frame) {
  if (frame.planes.size() == 3) return AV_PIX_FMT_YUV420P;
  if (frame.planes.size() == 2) return AV_PIX_FMT_NV12;
  switch (frame.planes[0].type()) {
    case CV_8UC1: return AV_PIX_FMT_GRAY8;
    case CV_8UC2: return AV_PIX_FMT_YA8;
    case CV_8UC3: return AV_PIX_FMT_RGB24;
    case CV_8UC4: return AV_PIX_FMT_RGBA;
    case CV_16UC1: return AV_PIX_FMT_GRAY16LE;
    case CV_16UC3: return AV_PIX_FMT_RGB48LE;
    default: return AV_PIX_FMT_NONE;
  }
}

struct ContextDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The format is read from the source and used for both sides, so the two frames must have the same
// layout.
ScaleFrame prepareSwscale(const BenchFrame& src, BenchFrame& dst, int flags, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);  // not its notes on unaligned rows, once per context
  const AVPixelFormat format = swscaleFormat(src);
  if (format == AV_PIX_FMT_NONE || !sws_isSupportedInput(format) || !sws_isSupportedOutput(format)) {
    error = "no swscale format";
    return {};
  }
  // Plane 0 has the full size of the frame; swscale derives the chroma sizes from the format.
  const cv::Mat& s = src.planes[0];
  const cv::Mat& d = dst.planes[0];
  // Shared ownership because std::function copies its callable: the context lives until the last
  // copy of the returned call is gone, and an early return frees it.
  std::shared_ptr<SwsContext> context(sws_alloc_context(), ContextDeleter{});
  SwsContext* c = context.get();
  // The options have to be set before sws_init_context, which builds the scaler from them. The
  // chain stops at the first failure, and the null test comes first.
  if (!c || av_opt_set_int(c, "srcw", s.cols, 0) < 0 || av_opt_set_int(c, "srch", s.rows, 0) < 0 ||
      av_opt_set_int(c, "src_format", format, 0) < 0 || av_opt_set_int(c, "dstw", d.cols, 0) < 0 ||
      av_opt_set_int(c, "dsth", d.rows, 0) < 0 || av_opt_set_int(c, "dst_format", format, 0) < 0 ||
      av_opt_set_int(c, "sws_flags", flags, 0) < 0 || av_opt_set_int(c, "threads", 1, 0) < 0 ||
      sws_init_context(c, nullptr, nullptr) < 0) {
    error = "swscale context not made";
    return {};
  }
  const int srcHeight = s.rows, dstHeight = d.rows;
  return [context, srcHeight, dstHeight](const BenchFrame& from, BenchFrame& to) {
    // swscale takes up to four planes; the entries a format does not use stay null with stride 0.
    std::array<const uint8_t*, 4> in{};
    std::array<uint8_t*, 4> out{};
    std::array<int, 4> inStride{}, outStride{};
    for (std::size_t i = 0; i < from.planes.size(); ++i) {
      in[i] = from.planes[i].data;
      // The step counts bytes, as swscale's strides do, so a region with padded rows is scaled in
      // place.
      inStride[i] = static_cast<int>(from.planes[i].step[0]);
      out[i] = to.planes[i].data;
      outStride[i] = static_cast<int>(to.planes[i].step[0]);
    }
    // The whole source goes in as one slice starting at row 0, so a complete run reports as many
    // output rows as the destination has.
    const int rows = sws_scale(context.get(), in.data(), inStride.data(), 0, srcHeight, out.data(),
                               outStride.data());
    return rows == dstHeight ? 0 : -1;
  };
}

}  // namespace

ScaleFrame prepareSwscalePoint(const BenchFrame& src, BenchFrame& dst, std::string& error) {
  return prepareSwscale(src, dst, SWS_POINT, error);
}

ScaleFrame prepareSwscaleFastBilinear(const BenchFrame& src, BenchFrame& dst, std::string& error) {
  return prepareSwscale(src, dst, SWS_FAST_BILINEAR, error);
}
