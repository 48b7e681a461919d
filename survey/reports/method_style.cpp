/*
 * Looks up a method's fixed drawing style by its exact name, so that a method looks the same
 * whichever others were surveyed.
 */
#include "method_style.h"

#include <cstring>

namespace {

struct NamedStyle {
  const char* method;
  MethodStyle style;
};

// The inner braces give colour, dashed and judged, in that order; bresenham alone has judged set,
// and plotCommands draws such a line a second time.
constexpr NamedStyle kStyles[] = {
    {"bresenham", {"#d62728", false, true}},
    {"cv-nearest", {"#1f77b4", false, false}},
    {"cv-nearest-exact", {"#17becf", false, false}},
    {"cv-linear", {"#2ca02c", false, false}},
    {"cv-linear-exact", {"#bcbd22", false, false}},
    {"cv-area", {"#ff7f0e", false, false}},
    {"cv-cubic", {"#9467bd", false, false}},
    {"cv-lanczos4", {"#8c564b", false, false}},
    {"yuv-none", {"#e377c2", true, false}},
    {"yuv-linear", {"#393b79", true, false}},
    {"yuv-bilinear", {"#000000", true, false}},
    {"yuv-box", {"#7f7f7f", true, false}},
};

}  // namespace

MethodStyle methodStyle(const std::string& method) {
  for (const NamedStyle& named : kStyles)
    if (method == named.method) return named.style;
  return {"#aaaaaa", false, false};
}
