// pixman as Cairo drives it for a nearest-neighbour scale: both planes
// wrapped as images over the caller's buffers, a transform from destination
// to source coordinates, and one composite with PIXMAN_OP_SRC.
#include <pixman.h>

#include <memory>

#include "peer_scalers.h"

namespace {

struct PixmanImages {
  pixman_image_t* src = nullptr;
  pixman_image_t* dst = nullptr;
  ~PixmanImages() {
    if (src) pixman_image_unref(src);
    if (dst) pixman_image_unref(dst);
  }
};

bool pixmanFormat(const cv::Mat& plane, pixman_format_code_t& format) {
  switch (plane.type()) {
    case CV_8UC1: format = PIXMAN_a8; return true;
    case CV_8UC3: format = PIXMAN_r8g8b8; return true;
    case CV_8UC4: format = PIXMAN_a8r8g8b8; return true;
    default: return false;
  }
}

pixman_image_t* wrap(pixman_format_code_t format, const cv::Mat& plane) {
  // pixman never writes a source image; its interface takes no const.
  return pixman_image_create_bits(format, plane.cols, plane.rows,
                                  reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(plane.data)),
                                  static_cast<int>(plane.step[0]));
}

}  // namespace

ScaleFrame preparePixman(const BenchFrame& src, BenchFrame& dst, std::string& error) {
  pixman_format_code_t format;
  if (src.planes.size() != 1 || !pixmanFormat(src.planes[0], format)) {
    error = "no pixman format";
    return {};
  }
  const cv::Mat& s = src.planes[0];
  const cv::Mat& d = dst.planes[0];
  auto images = std::make_shared<PixmanImages>();
  images->src = wrap(format, s);
  images->dst = wrap(format, d);
  if (!images->src || !images->dst) {
    error = "pixman_image_create_bits failed (row stride not a multiple of 4 bytes?)";
    return {};
  }
  // Destination pixel centres mapped onto the source; pad so that no
  // rounding of the fixed-point scale can fetch outside it.
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(s.cols) / d.cols),
                              pixman_double_to_fixed(double(s.rows) / d.rows));
  pixman_image_set_transform(images->src, &transform);
  pixman_image_set_filter(images->src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(images->src, PIXMAN_REPEAT_PAD);
  const int width = d.cols, height = d.rows;
  return [images, width, height](const BenchFrame&, BenchFrame&) {
    pixman_image_composite32(PIXMAN_OP_SRC, images->src, nullptr, images->dst, 0, 0, 0, 0, 0, 0,
                             width, height);
    return 0;
  };
}
