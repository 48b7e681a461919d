// libvips as a C program drives it on pixels in memory: the source wrapped
// once as an image, then per call a vips_resize with the nearest kernel
// written into memory. Its pipelines are built per call (that is how libvips
// works; with the operation cache off nothing is kept from one call to the
// next), on one worker thread.
#include <vips/vips.h>

#include <memory>
#include <string>
#include <vector>

#include "peer_scalers.h"

namespace {

bool startVips() {
  static const bool started = [] {
    if (VIPS_INIT("scale_bench") != 0) return false;
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    return true;
  }();
  return started;
}

struct VipsResize {
  VipsImage* image = nullptr;  // the source, a region of its buffer if need be
  std::size_t packedBytes = 0;  // of the destination, as libvips writes it
  std::vector<uint8_t> packed;  // its output where the destination is a region
  int width = 0, height = 0, bands = 0;
  VipsBandFormat format = VIPS_FORMAT_UCHAR;
  double hscale = 1, vscale = 1;
  bool crop = false;  // its output a pixel wider or taller than asked
  ~VipsResize() {
    if (image) g_object_unref(image);
  }
};

// The frame's one plane as a libvips image: the rows with their padding,
// then the region of them, so that a region is read in place.
VipsImage* wrapPlane(const cv::Mat& plane, VipsBandFormat format) {
  const int paddedWidth = static_cast<int>(plane.step[0] / plane.elemSize());
  VipsImage* padded = vips_image_new_from_memory(plane.data, plane.step[0] * plane.rows,
                                                 paddedWidth, plane.rows, plane.channels(), format);
  if (!padded || paddedWidth == plane.cols) return padded;
  VipsImage* region = nullptr;
  const int failed = vips_extract_area(padded, &region, 0, 0, plane.cols, plane.rows, nullptr);
  g_object_unref(padded);
  return failed ? nullptr : region;
}

// One call: the resize, cropped where libvips rounds its size up, written
// into `target` (`bytes` long), which it must fill exactly.
int resizeInto(const VipsResize& source, void* target) {
  VipsImage* resized = nullptr;
  if (vips_resize(source.image, &resized, source.hscale, "vscale", source.vscale, "kernel",
                  VIPS_KERNEL_NEAREST, nullptr) != 0)
    return -1;
  if (source.crop) {
    VipsImage* cropped = nullptr;
    const int failed =
        vips_extract_area(resized, &cropped, 0, 0, source.width, source.height, nullptr);
    g_object_unref(resized);
    if (failed) return -1;
    resized = cropped;
  }
  VipsImage* out = vips_image_new_from_memory(target, source.packedBytes, source.width,
                                              source.height, source.bands, source.format);
  const int code = out ? vips_image_write(resized, out) : -1;
  if (out) g_object_unref(out);
  g_object_unref(resized);
  return code;
}

}  // namespace

ScaleFrame prepareVips(const BenchFrame& src, BenchFrame& dst, std::string& error) {
  if (src.planes.size() != 1 || (src.planes[0].depth() != CV_8U && src.planes[0].depth() != CV_16U)) {
    error = "no libvips format";
    return {};
  }
  if (!startVips()) {
    error = "vips_init failed";
    return {};
  }
  const cv::Mat& s = src.planes[0];
  cv::Mat& d = dst.planes[0];
  auto source = std::make_shared<VipsResize>();
  source->format = s.depth() == CV_16U ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
  source->image = wrapPlane(s, source->format);
  if (!source->image) {
    error = vips_error_buffer();
    return {};
  }
  source->width = d.cols;
  source->height = d.rows;
  source->bands = d.channels();
  source->hscale = double(d.cols) / s.cols;
  source->vscale = double(d.rows) / s.rows;
  source->packedBytes = d.total() * d.elemSize();
  // What size libvips makes of these factors, found before any timing.
  VipsImage* probe = nullptr;
  if (vips_resize(source->image, &probe, source->hscale, "vscale", source->vscale, "kernel",
                  VIPS_KERNEL_NEAREST, nullptr) != 0) {
    error = vips_error_buffer();
    return {};
  }
  const int width = vips_image_get_width(probe), height = vips_image_get_height(probe);
  g_object_unref(probe);
  if (width < d.cols || height < d.rows) {
    error = "vips_resize made " + std::to_string(width) + "x" + std::to_string(height);
    return {};
  }
  source->crop = width != d.cols || height != d.rows;
  const bool packed = d.isContinuous();
  if (!packed) source->packed.resize(source->packedBytes, 0);
  if (resizeInto(*source, packed ? d.data : source->packed.data()) != 0) {
    error = vips_error_buffer();
    vips_error_clear();
    return {};
  }
  return [source, packed](const BenchFrame&, BenchFrame& to) {
    return resizeInto(*source, packed ? to.planes[0].data : source->packed.data());
  };
}
