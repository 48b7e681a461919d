#include <algorithm>
#include <initializer_list>
#include <utility>

#include "route_table.h"

namespace {

struct ShuffleShape {
  int group;   // samples per group; 0 for none
  int window;  // bytes per window
};

bool fitsWindow(const ShuffleShape& shape, int srcWidth, int dstWidth) {
  // Offsets up to window - 2, plus one for the blend partner.
  const long long widestOffset = ((shape.group - 1LL) * srcWidth + dstWidth - 1) / dstWidth;
  return widestOffset <= shape.window - 2;
}

// The cheapest group and window of the SSSE3 and AVX2 shuffles such that
// the samples of any group and their blend partners fit in the window.
// None when the lane arithmetic could overflow.
ShuffleShape shuffleShapeFor(int srcWidth, int dstWidth, SimdLevel level) {
  if (dstWidth >= (1 << 29) || level == SimdLevel::Portable) return {0, 0};
  for (const ShuffleShape shape : {ShuffleShape{16, 16}, ShuffleShape{16, 32}, ShuffleShape{8, 32},
                                   ShuffleShape{4, 32}})
    if (fitsWindow(shape, srcWidth, dstWidth)) return shape;
  return {0, 0};
}

// The lanes of the gathers and the body pixels they may take: the 4-byte
// container of a 2- or 3-byte pixel reads past it, which stays in the row
// while the pixel's blend partner lies at most at srcWidth - 2, so for
// pixels at most at srcWidth - 3.
void planPixelCursors(RowPlan& plan, int pixelBytes) {
  PixelCursorPlan& cursors = plan.columns.emplace<PixelCursorPlan>();
  for (int lane = 0; lane < 8; ++lane) {
    const RowCursor start = cursorBefore(lane, plan.srcWidth, plan.dstWidth);
    cursors.positions[lane] = static_cast<int32_t>(start.position);
    cursors.fractions[lane] = start.fraction;
  }
  const RowCursor groupStep = cursorBefore(8, plan.srcWidth, plan.dstWidth);
  cursors.groupWhole = static_cast<int>(groupStep.position);
  cursors.groupFraction = groupStep.fraction;
  const bool exact = pixelBytes == 4;
  const long long inRow =
      exact ? plan.steps.bodyLength
      : plan.srcWidth < 3
          ? 0
          : ((plan.srcWidth - 2LL) * plan.dstWidth + plan.srcWidth - 1) / plan.srcWidth;
  cursors.body = static_cast<int>(std::min<long long>(inRow, plan.steps.bodyLength));
}

// Byte masks of pixel maps: the bytes of pixel `pixel` set in the masks of
// 64 bytes each.
void markPixelBytes(std::vector<uint64_t>& masks, long long pixel, int pixelBytes) {
  for (long long b = pixel * pixelBytes; b < (pixel + 1) * pixelBytes; ++b)
    masks[static_cast<std::size_t>(b / 64)] |= uint64_t{1} << (b % 64);
}

// Compress over bytes: each source pixel is taken at most once in a shrink,
// and in order, so packing the taken bytes of each chunk gives the body.
void planPixelChunks(RowPlan& plan) {
  ByteMapPlan& bytes = std::get<ByteMapPlan>(plan.columns);
  bytes.chunks = static_cast<int>((static_cast<long long>(plan.srcWidth) * bytes.pixelBytes + 63) / 64);
  bytes.pickMasks.assign(static_cast<std::size_t>(bytes.chunks), 0);
  bytes.blendMasks.assign(static_cast<std::size_t>(bytes.chunks), 0);
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  for (int i = 0; i < plan.steps.bodyLength; ++i) {
    markPixelBytes(bytes.pickMasks, cursor.position, bytes.pixelBytes);
    if (cursor.averages()) markPixelBytes(bytes.blendMasks, cursor.position, bytes.pixelBytes);
    cursor.step();
  }
}

// Permute over bytes: destination byte j of the body comes from byte j mod
// pixelBytes of the pixel under the cursor before pixel j / pixelBytes, and
// of the next pixel where that one averages. An enlargement keeps any 64
// destination bytes and their partners within 128 source bytes (at most 10
// pixels of 8 bytes, 24 of 3); the route is given up otherwise.
bool planPixelGroups(RowPlan& plan) {
  ByteMapPlan& bytes = std::get<ByteMapPlan>(plan.columns);
  const int p = bytes.pixelBytes;
  const long long bodyBytes = static_cast<long long>(plan.steps.bodyLength) * p;
  bytes.groups = static_cast<int>((bodyBytes + 63) / 64);
  bytes.groupBases.assign(static_cast<std::size_t>(bytes.groups), 0);
  bytes.blendMasks.assign(static_cast<std::size_t>(bytes.groups), 0);
  bytes.groupOffsets.assign(static_cast<std::size_t>(bytes.groups) * 64, 0);
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  long long pixel = 0;  // the pixel the cursor stands before
  for (long long j = 0; j < bodyBytes; ++j) {
    const long long wanted = j / p;
    for (; pixel < wanted; ++pixel) cursor.step();
    const std::size_t g = static_cast<std::size_t>(j / 64);
    const long long at = cursor.position * p + j % p;
    if (j % 64 == 0) bytes.groupBases[g] = static_cast<int32_t>(at - j % p);
    const long long offset = at - bytes.groupBases[g];
    const bool averages = cursor.averages();
    if (offset + (averages ? p : 0) > 127) return false;
    bytes.groupOffsets[g * 64 + static_cast<std::size_t>(j % 64)] = static_cast<uint8_t>(offset);
    if (averages) bytes.blendMasks[g] |= uint64_t{1} << (j % 64);
  }
  return true;
}

// The Words fetch of 2-byte pixels from the lanes of TwoWindows, where each
// half group's pixels and partners lie within 4 dwords of the window.
void planWords(PixelLanePlan& lanes) {
  const std::size_t groups = static_cast<std::size_t>(lanes.groups);
  std::vector<int32_t> dwords(groups * 8);
  std::vector<int8_t> bytes(groups * 32);
  for (std::size_t g = 0; g < groups; ++g) {
    for (int half = 0; half < 2; ++half) {
      const int32_t* lane = &lanes.lanes[g * 8 + static_cast<std::size_t>(half) * 4];
      const auto offset = [&](int k) { return lane[k] & 0x7FFFFFFF; };
      const auto partner = [&](int k) { return offset(k) + (lane[k] < 0 ? 1 : 0); };
      const int first = std::min(offset(0) / 2, 4);
      int last = 0;
      for (int k = 0; k < 4; ++k) last = std::max(last, partner(k) / 2);
      if (last - first > 3) return;  // not planned: TwoWindows stays
      for (int j = 0; j < 4; ++j)
        dwords[g * 8 + static_cast<std::size_t>(half * 4 + j)] = first + j;
      int8_t* out = &bytes[g * 32 + static_cast<std::size_t>(half) * 16];
      for (int k = 0; k < 4; ++k) {
        const int pixel = offset(k) - 2 * first, next = partner(k) - 2 * first;
        out[2 * k] = static_cast<int8_t>(2 * pixel);
        out[2 * k + 1] = static_cast<int8_t>(2 * pixel + 1);
        out[8 + 2 * k] = static_cast<int8_t>(2 * next);
        out[8 + 2 * k + 1] = static_cast<int8_t>(2 * next + 1);
      }
    }
  }
  lanes.wordDwords = std::move(dwords);
  lanes.wordBytes = std::move(bytes);
  lanes.fetch = PixelLanePlan::Fetch::Words;
}

// The narrowest windowed fetch that every group of `group` pixels fits, from
// the widest reach of a group from its first pixel: of its pixels, and of
// its pixels and partners; Gather where none does.
PixelLanePlan::Fetch windowsFor(const std::vector<int32_t>& positions,
                                const std::vector<bool>& averaged, int group,
                                bool* partnersInWindow = nullptr) {
  const int body = static_cast<int>(positions.size());
  long long reach = 0, reachWithPartners = 0;
  for (int first = 0; first < body; first += group) {
    const int end = std::min(body, first + group);
    for (int i = first; i < end; ++i) {
      const long long offset = positions[static_cast<std::size_t>(i)] - positions[static_cast<std::size_t>(first)];
      reach = std::max(reach, offset);
      reachWithPartners = std::max(reachWithPartners, offset + averaged[static_cast<std::size_t>(i)]);
    }
  }
  if (partnersInWindow != nullptr) *partnersInWindow = reachWithPartners < group;
  return reach < group                    ? PixelLanePlan::Fetch::Window
         : reachWithPartners < 2 * group ? PixelLanePlan::Fetch::TwoWindows
         : reachWithPartners < 3 * group ? PixelLanePlan::Fetch::ThreeWindows
         : reachWithPartners < 4 * group ? PixelLanePlan::Fetch::FourWindows
                                         : PixelLanePlan::Fetch::Gather;
}

// The column map of the Lanes and WideLanes routes, from one walk of the
// body: the narrowest fetch that every group fits. Groups of 8 pixels (one
// 256-bit register of 32-bit lanes), or of 16 (WideLanes: 4-byte pixels at
// the AVX-512 level, windows of 16 pixels), which are given up (false) for
// the table's next row, groups of 8, where they are no faster: where no
// window fits a group (gathers of 16 lose to loads one by one) and in the
// mildest shrinks and enlargements, whose windows come one or two a group.
bool planPixelLanes(RowPlan& plan, int sampleBytes, int group) {
  PixelLanePlan& lanes = plan.columns.emplace<PixelLanePlan>();
  const int pixelBytes = plan.channels * sampleBytes;
  const int body = plan.steps.bodyLength;
  std::vector<int32_t> positions(static_cast<std::size_t>(body));
  std::vector<bool> averaged(static_cast<std::size_t>(body));
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  for (int i = 0; i < body; ++i) {
    positions[static_cast<std::size_t>(i)] = static_cast<int32_t>(cursor.position);
    averaged[static_cast<std::size_t>(i)] = cursor.averages();
    lanes.averages = lanes.averages || cursor.averages();
    cursor.step();
  }
  const BresenhamSteps& steps = plan.steps;
  const bool everySecond = !lanes.averages && steps.wholeStep == 2 && steps.fractionStep == 0;
  bool partnersInWindow = false;
  lanes.fetch = windowsFor(positions, averaged, group, &partnersInWindow);
  if (group == 16) {
    using Fetch = PixelLanePlan::Fetch;
    const bool mild = !everySecond && (lanes.fetch == Fetch::TwoWindows ||
                                       (lanes.fetch == Fetch::Window && !partnersInWindow));
    if (lanes.fetch == Fetch::Gather || mild) return false;
  }
  lanes.groupPixels = group;
  lanes.groups = (body + group - 1) / group;
  lanes.bases.assign(static_cast<std::size_t>(lanes.groups), 0);
  lanes.lanes.assign(static_cast<std::size_t>(lanes.groups) * group, 0);
  if (everySecond) lanes.fetch = PixelLanePlan::Fetch::EverySecond;
  // An exact doubling: pixel i is source pixel i / 2, the odd ones averaged.
  if (lanes.fetch == PixelLanePlan::Fetch::Window && (pixelBytes == 2 || pixelBytes == 4)) {
    bool doubling = true;
    for (int i = 0; doubling && i < body; ++i)
      doubling = positions[static_cast<std::size_t>(i)] == i / 2 &&
                 averaged[static_cast<std::size_t>(i)] == (i % 2 == 1);
    if (doubling) lanes.fetch = PixelLanePlan::Fetch::Doubling;
  }
  // 6-byte pixels fill no 32-bit lane, so no window of them either.
  if (pixelBytes == 6) lanes.fetch = PixelLanePlan::Fetch::Gather;
  lanes.partnersInWindow = group == 16 && lanes.fetch == PixelLanePlan::Fetch::Window &&
                           partnersInWindow;
  const bool gather = lanes.fetch == PixelLanePlan::Fetch::Gather;
  // A window is one register's load: a group's worth of pixels (16 bytes
  // for 2-byte pixels, which widen), the last at one pixel on, or at one,
  // two or three groups' worth for two, three or four windows. A gather
  // loads each pixel with the next one: 4 bytes for 2-byte pixels, 8 for 3
  // and 4, 16 for 6.
  using Fetch = PixelLanePlan::Fetch;
  const long long lastWindow = lanes.fetch == Fetch::Window || lanes.fetch == Fetch::Doubling ? 1
                               : lanes.fetch == Fetch::ThreeWindows ? 2 * group
                               : lanes.fetch == Fetch::FourWindows  ? 3 * group
                                                                    : group;
  const long long windowBytes = pixelBytes == 2 ? 16 : 4LL * group;
  const long long pairBytes = pixelBytes == 2 ? 4 : pixelBytes == 6 ? 16 : 8;
  const long long rowBytes = static_cast<long long>(plan.srcWidth) * pixelBytes;
  lanes.fullLoadGroups = 0;
  for (int g = 0; g < lanes.groups; ++g) {
    const int first = g * group;
    const int32_t base = positions[static_cast<std::size_t>(first)];
    const int32_t last = positions[static_cast<std::size_t>(std::min(body, first + group) - 1)];
    lanes.bases[static_cast<std::size_t>(g)] = base;
    if (gather ? static_cast<long long>(last) * pixelBytes + pairBytes <= rowBytes
               : (base + lastWindow) * pixelBytes + windowBytes <= rowBytes)
      lanes.fullLoadGroups = g + 1;
    for (int k = 0; k < group; ++k) {
      // Lanes past the body repeat the last pixel, not averaged.
      const int i = std::min(body - 1, first + k);
      const bool averages = first + k < body && averaged[static_cast<std::size_t>(i)];
      const int32_t at = positions[static_cast<std::size_t>(i)] - (gather ? 0 : base);
      lanes.lanes[static_cast<std::size_t>(first + k)] =
          static_cast<int32_t>(static_cast<uint32_t>(at) | (averages ? 0x80000000u : 0u));
    }
  }
  if (pixelBytes == 2 && lanes.fetch == PixelLanePlan::Fetch::TwoWindows) planWords(lanes);
  return true;
}

// The chunk maps of the ChunkShuffles route, from one walk of the body.
void planChunkShuffles(RowPlan& plan) {
  ChunkShufflePlan& chunks = plan.columns.emplace<ChunkShufflePlan>();
  const int srcWidth = plan.srcWidth;
  const int regular = (srcWidth - 1) / 30;  // pairs from 30 x p, windows in the row
  const bool shifted = 30 * regular < srcWidth;
  const int pairs = regular + (shifted ? 1 : 0);
  chunks.pairs = pairs;
  chunks.starts.assign(static_cast<std::size_t>(pairs), 0);
  for (int p = 0; p < regular; ++p) chunks.starts[static_cast<std::size_t>(p)] = 30 * p;
  if (shifted) chunks.starts[static_cast<std::size_t>(regular)] = srcWidth - 31;
  chunks.offsets.assign(static_cast<std::size_t>(pairs) * 32, 0x80);
  chunks.partners.assign(static_cast<std::size_t>(pairs) * 32, 0x80);
  std::vector<int> taken(static_cast<std::size_t>(pairs) * 2, 0);
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  for (int i = 0; i < plan.steps.bodyLength; ++i, cursor.step()) {
    const int position = static_cast<int>(cursor.position);
    const int pair = std::min(position / 30, pairs - 1);
    const int inPair = position - chunks.starts[static_cast<std::size_t>(pair)];
    const int half = inPair < 15 ? 0 : 1;
    const int offset = inPair - 15 * half;
    const std::size_t chunk = static_cast<std::size_t>(2 * pair + half);
    const std::size_t at = chunk * 16 + static_cast<std::size_t>(taken[chunk]++);
    chunks.offsets[at] = static_cast<uint8_t>(offset);
    chunks.partners[at] = static_cast<uint8_t>(offset + (cursor.averages() ? 1 : 0));
  }
  chunks.counts.assign(static_cast<std::size_t>(pairs) * 2, 0);
  long long out = 0;
  chunks.storedPairs = pairs;
  for (int p = 0; p < pairs; ++p) {
    const int first = taken[static_cast<std::size_t>(2 * p)];
    const int both = first + taken[static_cast<std::size_t>(2 * p + 1)];
    if (chunks.storedPairs == pairs && out + first + 16 > plan.dstWidth) chunks.storedPairs = p;
    chunks.counts[static_cast<std::size_t>(2 * p)] = static_cast<uint8_t>(first);
    chunks.counts[static_cast<std::size_t>(2 * p + 1)] = static_cast<uint8_t>(both);
    out += both;
  }
}

// The window maps of the WindowShuffles route. A window holds any 16
// consecutive samples and their partners (the route's condition); one
// that would pass the row's end starts earlier, and its offsets grow by as
// much, the partners staying in the row.
void planWindowShuffles(RowPlan& plan) {
  WindowShufflePlan& windows = plan.columns.emplace<WindowShufflePlan>();
  const int body = plan.steps.bodyLength;
  std::vector<int32_t> positions(static_cast<std::size_t>(body));
  std::vector<uint8_t> averaged(static_cast<std::size_t>(body));
  BresenhamCursor cursor(plan.steps, plan.dstWidth);
  for (int i = 0; i < body; ++i, cursor.step()) {
    positions[static_cast<std::size_t>(i)] = static_cast<int32_t>(cursor.position);
    averaged[static_cast<std::size_t>(i)] = cursor.averages() ? 1 : 0;
  }
  windows.groups = (body + 31) / 32;
  windows.lastStart = body - 32;
  windows.bases.assign(static_cast<std::size_t>(windows.groups) * 2, 0);
  windows.offsets.assign(static_cast<std::size_t>(windows.groups) * 32, 0);
  windows.partners.assign(static_cast<std::size_t>(windows.groups) * 32, 0);
  for (int g = 0; g < windows.groups; ++g) {
    const int start = g + 1 < windows.groups ? 32 * g : windows.lastStart;
    for (int half = 0; half < 2; ++half) {
      const int first = start + 16 * half;
      const int32_t base = std::min(positions[static_cast<std::size_t>(first)], plan.srcWidth - 16);
      windows.bases[static_cast<std::size_t>(2 * g + half)] = base;
      for (int k = 0; k < 16; ++k) {
        const std::size_t i = static_cast<std::size_t>(first + k);
        const std::size_t at = static_cast<std::size_t>(32 * g + 16 * half + k);
        windows.offsets[at] = static_cast<uint8_t>(positions[i] - base);
        windows.partners[at] = static_cast<uint8_t>(positions[i] + averaged[i] - base);
      }
    }
  }
}

// The column maps of the plan's route; false where they cannot be made.
bool planColumns(RowPlan& plan, const ShuffleShape& shape, int sampleBytes) {
  const int pixelBytes = plan.channels * sampleBytes;
  switch (plan.route) {
    case RowRoute::Shuffles: {
      ShufflePlan& shuffles = plan.columns.emplace<ShufflePlan>();
      shuffles.group = shape.group;
      shuffles.window = shape.window;
      for (int lane = 0; lane < kMaxGroup; ++lane) {
        const RowCursor start = cursorBefore(lane, plan.srcWidth, plan.dstWidth);
        shuffles.positions[lane] = static_cast<int32_t>(start.position);
        shuffles.fractions[lane] = start.fraction;
      }
      const RowCursor groupStep = cursorBefore(shuffles.group, plan.srcWidth, plan.dstWidth);
      shuffles.groupWhole = static_cast<int>(groupStep.position);
      shuffles.groupFraction = groupStep.fraction;
      // Lanes may run a group or two past the row before the walk stops.
      shuffles.narrowLanes = plan.srcWidth < (1 << 15) - 256 && plan.dstWidth < (1 << 15);
      return true;
    }
    case RowRoute::PixelCursors:
      planPixelCursors(plan, pixelBytes);
      if (plan.level == SimdLevel::WasmSimd128) planPixelSwizzles(plan, pixelBytes);
      return true;
    case RowRoute::Lanes:
      return planPixelLanes(plan, sampleBytes, 8);
    case RowRoute::WideLanes:
      return planPixelLanes(plan, sampleBytes, 16);
    case RowRoute::ChunkShuffles:
      planChunkShuffles(plan);
      return true;
    case RowRoute::WindowShuffles:
      planWindowShuffles(plan);
      return true;
    case RowRoute::Compress:
      plan.columns.emplace<ByteMapPlan>().pixelBytes = pixelBytes;
      planPixelChunks(plan);
      return true;
    case RowRoute::Permute:
      plan.columns.emplace<ByteMapPlan>().pixelBytes = pixelBytes;
      if (!planPixelGroups(plan)) return false;
      std::get<ByteMapPlan>(plan.columns).after =
          cursorBefore(plan.steps.bodyLength, plan.srcWidth, plan.dstWidth);
      return true;
    case RowRoute::Copy:
    case RowRoute::PickEveryNth:
    case RowRoute::Walkers:
      return true;
  }
  return true;
}

}  // namespace

RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor) {
  return makeRowPlan(srcWidth, dstWidth, midFactor, activeSimdLevel());
}

RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor, SimdLevel level) {
  return makeRowPlan(srcWidth, dstWidth, midFactor, level, 1, 1);
}

RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor, SimdLevel level, int channels,
                    int sampleBytes) {
  RowPlan plan;
  plan.srcWidth = srcWidth;
  plan.dstWidth = dstWidth;
  plan.channels = channels;
  plan.steps = makeBresenhamSteps(srcWidth, dstWidth, midFactor);
  plan.level = level;
  const bool singleBytes = channels == 1 && sampleBytes == 1;
  const ShuffleShape shape =
      singleBytes ? shuffleShapeFor(srcWidth, dstWidth, level) : ShuffleShape{0, 0};
  const RowGeometry geometry{srcWidth,  dstWidth,   plan.steps, channels * sampleBytes,
                             sampleBytes, shape.group, shape.window};
  const RowCursor laneStep = cursorBefore(kWalkers, srcWidth, dstWidth);
  plan.walkerWhole = laneStep.position;
  plan.walkerFraction = laneStep.fraction;
  for (int lane = 0; lane < kWalkers; ++lane)
    plan.walkerStarts[lane] = cursorBefore(lane, srcWidth, dstWidth);
  // The first row of the table whose column maps can be made.
  for (const RouteRow* row = &chooseRoute(level, geometry);; row = &chooseRoute(level, geometry, row)) {
    plan.route = row->route;
    plan.kernels = row->kernels;
    plan.columns = std::monostate{};
    if (planColumns(plan, shape, sampleBytes)) break;
  }
  return plan;
}
