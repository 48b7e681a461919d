// The swizzle maps of the PixelCursors route at the wasm-simd128 level:
// 8-bit pixels of 2 to 4 bytes, planned once per plane like every other
// route's column maps.
#include <cstring>

#include "row_kernels.h"

bool twoRowsPixelsWasmFit(const RowPlan& plan) {
  if (plan.route != RowRoute::PixelCursors) return false;
  const PixelSwizzlePlan& map = columnsOf<PixelCursorPlan>(plan).swizzles;
  return map.groups == 0 && map.neighbourGroups > 0;
}

namespace {

// The map of scaleRowNeighbours: for shrinks of 3- and 4-byte pixels that
// no 16-byte window of four pixels fits and that average somewhere (a
// whole factor takes the word loads). Faster than the 32-byte windows of
// PixelGroups at every such width, as it has a pass for a row and the row
// below. Only groups whose 8-byte loads lie inside the row; the cursor
// after them.
constexpr uint32_t kNoLane = 0;

void planPixelNeighbours(RowPlan& plan, int pixelBytes) {
  PixelSwizzlePlan& map = std::get<PixelCursorPlan>(plan.columns).swizzles;
  if (pixelBytes < 3) return;
  if (plan.steps.fractionStep == 0 && plan.steps.threshold > 0) return;
  const int most = plan.steps.bodyLength / 4;
  const long long rowBytes = static_cast<long long>(plan.srcWidth) * pixelBytes;
  map.bases.assign(static_cast<std::size_t>(most) * 8, 0);
  // The pixel's bytes in its 32-bit lane.
  const uint32_t lane = pixelBytes == 4 ? 0xffffffffu : 0x00ffffffu;
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  for (int g = 0; g < most; ++g) {
    int32_t* at = map.bases.data() + static_cast<std::size_t>(g) * 8;
    const std::ptrdiff_t first = cursor.position;
    const int firstFraction = cursor.fraction;
    for (int k = 0; k < 4; ++k) {
      at[k] = static_cast<int32_t>(cursor.position * pixelBytes);
      std::memcpy(at + 4 + k, cursor.averages() ? &lane : &kNoLane, 4);
      cursor.step();
    }
    // The last pixel lies furthest on, and later groups further still.
    if (static_cast<long long>(at[3]) + 8 > rowBytes) {
      cursor.position = first;
      cursor.fraction = firstFraction;
      break;
    }
    map.neighbourGroups = g + 1;
  }
  map.after = {cursor.position, cursor.fraction};
}

}  // namespace

// Groups of 4 destination pixels from within one 16-byte window: their
// pixels lie within floor((3 x srcWidth + dstWidth - 1) / dstWidth) + 1
// source pixels, four in any enlargement, which with their means fit the
// window; five in a shrink to three quarters (3-byte pixels).
void planPixelSwizzles(RowPlan& plan, int pixelBytes) {
  PixelSwizzlePlan& map = std::get<PixelCursorPlan>(plan.columns).swizzles;
  map.groups = 0;
  map.neighbourGroups = 0;
  map.after = {0, 0};
  // The map takes 5 bytes a pixel: none for rows wider than any frame.
  if (plan.dstWidth > (1 << 16) || pixelBytes < 2 || pixelBytes > 4) return;
  auto reach = [&](int pixels) {
    return ((pixels - 1LL) * plan.srcWidth + plan.dstWidth - 1) / plan.dstWidth + 1;
  };
  // Four pixels that no window holds come only in shrinks: those take the
  // neighbour loads.
  constexpr int pixels = 4;
  if (reach(pixels) * pixelBytes > 16) {
    planPixelNeighbours(plan, pixelBytes);
    return;
  }
  const int most = plan.steps.bodyLength / pixels;
  const long long rowBytes = static_cast<long long>(plan.srcWidth) * pixelBytes;
  map.bases.assign(static_cast<std::size_t>(most), 0);
  map.indices.assign(static_cast<std::size_t>(most) * 16, 0x80);
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  for (int g = 0; g < most; ++g) {
    const long long base = static_cast<long long>(cursor.position) * pixelBytes;
    // Both windows inside the row; later groups start further on.
    if (base + pixelBytes + 16 > rowBytes) break;
    const std::ptrdiff_t first = cursor.position;
    uint8_t* places = map.indices.data() + static_cast<std::size_t>(g) * 16;
    for (int k = 0; k < pixels; ++k) {
      const long long offset = cursor.position - first;
      for (int b = 0; b < pixelBytes; ++b)
        places[k * pixelBytes + b] =
            static_cast<uint8_t>(offset * pixelBytes + b + (cursor.averages() ? 16 : 0));
      cursor.step();
    }
    map.bases[static_cast<std::size_t>(g)] = static_cast<int32_t>(base);
    map.groups = g + 1;
  }
  map.after = {cursor.position, cursor.fraction};
}

