// Checks raw frames written by a pipeline: each scaled frame equals the
// library's scaling of the decoded frame at the same place. Both files hold
// frames in GstVideoInfo's own layout (what filesink writes).
//   raw_frames_check I420|NV12 SRC_W SRC_H DST_W DST_H MID_FACTOR DECODED SCALED
#include <gst/video/video.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bresenham_scaler.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error; main then stops at its size
// check, since no bytes make no frames.
std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Exits with 0 only when each frame matches, 2 when the arguments are unusable, and 1 when a
// plugged-in size, the library or a pixel disagrees.
int main(int argc, char** argv) {
  if (argc != 9) {
    std::fprintf(stderr, "usage: %s I420|NV12 SRC_W SRC_H DST_W DST_H MID_FACTOR DECODED SCALED\n", argv[0]);
    return 2;
  }
  const std::string format = argv[1];
  const int srcWidth = std::atoi(argv[2]), srcHeight = std::atoi(argv[3]);
  const int dstWidth = std::atoi(argv[4]), dstHeight = std::atoi(argv[5]);
  const float midFactor = std::strtof(argv[6], nullptr);
  const GstVideoFormat videoFormat = gst_video_format_from_string(format.c_str());
  GstVideoInfo in, out;
  if ((videoFormat != GST_VIDEO_FORMAT_I420 && videoFormat != GST_VIDEO_FORMAT_NV12) ||
      !gst_video_info_set_format(&in, videoFormat, srcWidth, srcHeight) ||
      !gst_video_info_set_format(&out, videoFormat, dstWidth, dstHeight)) {
    std::fprintf(stderr, "bad format or sizes\n");
    return 2;
  }
  const std::vector<uint8_t> decoded = readFile(argv[7]), scaled = readFile(argv[8]);
  // Integer division drops a partial last frame, so multiplying back exposes it: 250 bytes with
  // frames of 100 give 2 frames, and 200 is not 250. The scaled file must hold the same number of
  // frames, or the pairing by index below would read past its end.
  const size_t frames = decoded.size() / in.size;
  if (frames == 0 || decoded.size() != frames * in.size || scaled.size() != frames * out.size) {
    std::fprintf(stderr, "%zu decoded bytes (frames of %zu) and %zu scaled bytes (frames of %zu)\n",
                 decoded.size(), in.size, scaled.size(), out.size);
    return 1;
  }
  // One buffer serves all frames, as each scaling writes its rows anew. Bytes between a row's end
  // and the stride are not compared.
  std::vector<uint8_t> expected(out.size);
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* src = decoded.data() + f * in.size;
    const uint8_t* got = scaled.data() + f * out.size;
    uint8_t* dst = expected.data();
    // Both lambdas take the plane's start from GstVideoInfo's offsets, so they follow the layout
    // the files are in.
    auto srcPlane = [&](int p) { return src + in.offset[p]; };
    auto dstPlane = [&](int p) { return dst + out.offset[p]; };
    const int code =
        videoFormat == GST_VIDEO_FORMAT_I420
            ? bresenhamScaleI420(dstPlane(0), out.stride[0], dstPlane(1), out.stride[1], dstPlane(2),
                                 out.stride[2], srcPlane(0), in.stride[0], srcPlane(1), in.stride[1],
                                 srcPlane(2), in.stride[2], srcWidth, srcHeight, dstWidth, dstHeight,
                                 midFactor)
            : bresenhamScaleNV12(dstPlane(0), out.stride[0], dstPlane(1), out.stride[1], srcPlane(0),
                                 in.stride[0], srcPlane(1), in.stride[1], srcWidth, srcHeight,
                                 dstWidth, dstHeight, midFactor);
    if (code != BRESENHAM_SCALER_OK) {
      std::fprintf(stderr, "the library refused: %s\n", bresenhamScalerErrorText(code));
      return 1;
    }
    // Row by row, padding left out.
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&out); ++p) {
      gint component[GST_VIDEO_MAX_COMPONENTS];
      // Lists the components stored in plane p; the first is enough to give the plane's size.
      gst_video_format_info_component(out.finfo, p, component);
      // The pixel stride counts interleaved samples: at width 5 the chroma planes are 3 wide,
      // which makes rows of 3 bytes in I420 but 6 in NV12, where U and V alternate.
      const int row = GST_VIDEO_INFO_COMP_WIDTH(&out, component[0]) * GST_VIDEO_INFO_COMP_PSTRIDE(&out, component[0]);
      for (int y = 0; y < GST_VIDEO_INFO_COMP_HEIGHT(&out, component[0]); ++y) {
        // Widened before multiplying, so that the row offset is not computed in int.
        const size_t at = out.offset[p] + static_cast<size_t>(y) * out.stride[p];
        for (int x = 0; x < row; ++x)
          if (got[at + x] != dst[at + x]) {
            std::fprintf(stderr, "frame %zu plane %u row %d byte %d: %d, the library %d\n", f, p, y, x,
                         got[at + x], dst[at + x]);
            return 1;
          }
      }
    }
  }
  std::printf("%zu frames equal\n", frames);
  return 0;
}
