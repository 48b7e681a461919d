// Every shape of the C interface against the scalers people pick instead, on
// the same buffers: libyuv with kFilterNone, cv::resize with INTER_NEAREST,
// pixman, swscale (SWS_POINT and SWS_FAST_BILINEAR) and libvips where they
// have the shape, all on one thread. The cases are registered case by case,
// every method of a case in a row, ours first and again last (ours, peers,
// ours), so that the methods share one set of buffers (made once per case),
// run close together in time on a loaded machine, and a drift of the
// machine's pace during a case cancels out of our mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>
#include <libyuv/scale_rgb.h>
#include <libyuv/scale_uv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_images.h"
#include "bresenham_scaler.h"
#include "peer_scalers.h"
#include "simd_level.h"
#include "source_rows.h"

namespace {

enum class Layout { Pixels, I420, NV12 };

struct Shape {
  const char* name;
  Layout layout;
  int type;     // the cv::Mat type of a pixel plane (luma for frames)
  bool region;  // a region of a larger buffer
};

struct Method {
  const char* name;
  PrepareScale prepare;
  bool setUp = false;  // a peer set up for one pair of frames, not for any
};

// A method that needs no set-up: the same call serves every frame.
Method direct(const char* name, ScaleFrame scale) {
  return {name, [scale](const BenchFrame&, BenchFrame&, std::string&) { return scale; }};
}

BenchFrame makeFrame(const Shape& shape, cv::Size size, uint64_t seed) {
  BenchFrame frame;
  frame.planes.push_back(makeImage(size.width, size.height, shape.type, shape.region, seed));
  const cv::Size chroma = chromaSize(size);
  if (shape.layout == Layout::I420)
    for (int plane = 1; plane <= 2; ++plane)
      frame.planes.push_back(makeImage(chroma.width, chroma.height, CV_8UC1, false, seed + plane));
  if (shape.layout == Layout::NV12)
    frame.planes.push_back(makeImage(chroma.width, chroma.height, CV_8UC2, false, seed + 1));
  return frame;
}

int channelsOf(const cv::Mat& plane) { return plane.channels(); }
int stride32(const cv::Mat& plane) { return static_cast<int>(sampleStride(plane)); }

int bresenhamPixels(const BenchFrame& src, BenchFrame& dst) {
  const cv::Mat& s = src.planes[0];
  cv::Mat& d = dst.planes[0];
  if (s.depth() == CV_16U)
    return bresenhamScalePixels16(samples<uint16_t>(d), sampleStride(d), samples<uint16_t>(s),
                                  sampleStride(s), s.cols, s.rows, d.cols, d.rows, channelsOf(s),
                                  0.5f);
  return bresenhamScalePixels(d.data, sampleStride(d), s.data, sampleStride(s), s.cols, s.rows,
                              d.cols, d.rows, channelsOf(s), 0.5f);
}

int bresenhamI420(const BenchFrame& src, BenchFrame& dst) {
  const std::vector<cv::Mat>& s = src.planes;
  std::vector<cv::Mat>& d = dst.planes;
  return bresenhamScaleI420(d[0].data, sampleStride(d[0]), d[1].data, sampleStride(d[1]),
                            d[2].data, sampleStride(d[2]), s[0].data, sampleStride(s[0]),
                            s[1].data, sampleStride(s[1]), s[2].data, sampleStride(s[2]),
                            s[0].cols, s[0].rows, d[0].cols, d[0].rows, 0.5f);
}

int bresenhamNV12(const BenchFrame& src, BenchFrame& dst) {
  const std::vector<cv::Mat>& s = src.planes;
  std::vector<cv::Mat>& d = dst.planes;
  return bresenhamScaleNV12(d[0].data, sampleStride(d[0]), d[1].data, sampleStride(d[1]),
                            s[0].data, sampleStride(s[0]), s[1].data, sampleStride(s[1]),
                            s[0].cols, s[0].rows, d[0].cols, d[0].rows, 0.5f);
}

int openCvNearest(const BenchFrame& src, BenchFrame& dst) {
  cv::Mat& d = dst.planes[0];  // a region keeps its buffer: same size and type
  cv::resize(src.planes[0], d, d.size(), 0, 0, cv::INTER_NEAREST);
  return 0;
}

// libyuv's per-shape entry points, all with kFilterNone.
int libyuvPlane(const BenchFrame& src, BenchFrame& dst) {
  const cv::Mat& s = src.planes[0];
  cv::Mat& d = dst.planes[0];
  if (s.depth() == CV_16U) {
    libyuv::ScalePlane_16(samples<uint16_t>(s), stride32(s), s.cols, s.rows, samples<uint16_t>(d),
                          stride32(d), d.cols, d.rows, libyuv::kFilterNone);
  } else {
    libyuv::ScalePlane(s.data, stride32(s), s.cols, s.rows, d.data, stride32(d), d.cols, d.rows,
                       libyuv::kFilterNone);
  }
  return 0;
}

template <auto scale>
int libyuvPixels(const BenchFrame& src, BenchFrame& dst) {
  const cv::Mat& s = src.planes[0];
  cv::Mat& d = dst.planes[0];
  return scale(s.data, stride32(s), s.cols, s.rows, d.data, stride32(d), d.cols, d.rows,
               libyuv::kFilterNone);
}

int libyuvI420(const BenchFrame& src, BenchFrame& dst) {
  const std::vector<cv::Mat>& s = src.planes;
  std::vector<cv::Mat>& d = dst.planes;
  return libyuv::I420Scale(s[0].data, stride32(s[0]), s[1].data, stride32(s[1]), s[2].data,
                           stride32(s[2]), s[0].cols, s[0].rows, d[0].data, stride32(d[0]),
                           d[1].data, stride32(d[1]), d[2].data, stride32(d[2]), d[0].cols,
                           d[0].rows, libyuv::kFilterNone);
}

int libyuvNV12(const BenchFrame& src, BenchFrame& dst) {
  const std::vector<cv::Mat>& s = src.planes;
  std::vector<cv::Mat>& d = dst.planes;
  return libyuv::NV12Scale(s[0].data, stride32(s[0]), s[1].data, stride32(s[1]), s[0].cols,
                           s[0].rows, d[0].data, stride32(d[0]), d[1].data, stride32(d[1]),
                           d[0].cols, d[0].rows, libyuv::kFilterNone);
}

// A Bresenham method run with the scaler's level forced to `kLevel`.
template <SimdLevel kLevel, int (*kScale)(const BenchFrame&, BenchFrame&)>
int atLevel(const BenchFrame& src, BenchFrame& dst) {
  const SimdLevel chosen = activeSimdLevel();
  forceSimdLevel(kLevel);
  const int code = kScale(src, dst);
  forceSimdLevel(chosen);
  return code;
}

struct ShapeCase {
  Shape shape;
  std::vector<Method> methods;
};

std::vector<ShapeCase> shapeCases() {
  // The SSSE3 level beside the chosen one, where the CPU has it, and the
  // AVX2 level where the chosen one is above it: each level against the
  // same peers in the same run.
  const std::vector<SimdLevel> levels = supportedSimdLevels();
  const auto has = [&levels](SimdLevel level) {
    return std::find(levels.begin(), levels.end(), level) != levels.end();
  };
  const bool ssse3 = has(SimdLevel::Ssse3);
  const bool avx2 = has(SimdLevel::Avx512) && activeSimdLevel() == SimdLevel::Avx512;
  // Ours at the chosen level, the forced levels, then the peers.
  const auto withLevels = [ssse3, avx2](ScaleFrame scale, ScaleFrame scaleSsse3,
                                        ScaleFrame scaleAvx2, std::vector<Method> peers) {
    std::vector<Method> methods{direct("Bresenham", std::move(scale))};
    if (avx2) methods.push_back(direct("BresenhamAvx2", std::move(scaleAvx2)));
    if (ssse3) methods.push_back(direct("BresenhamSsse3", std::move(scaleSsse3)));
    methods.insert(methods.end(), peers.begin(), peers.end());
    return methods;
  };
  const auto pixels = [&withLevels](std::vector<Method> peers) {
    return withLevels(bresenhamPixels, atLevel<SimdLevel::Ssse3, bresenhamPixels>,
                      atLevel<SimdLevel::Avx2, bresenhamPixels>, std::move(peers));
  };
  const Method openCv = direct("OpenCvNearest", openCvNearest);
  const Method yuvPlane = direct("LibyuvNone", libyuvPlane);
  const Method pixman{"Pixman", preparePixman, true};
  const Method swsPoint{"SwsPoint", prepareSwscalePoint, true};
  const Method swsBilinear{"SwsFastBilinear", prepareSwscaleFastBilinear, true};
  const Method vips{"Vips", prepareVips, true};
  return {
      {{"PlaneRegion", Layout::Pixels, CV_8UC1, true},
       pixels({yuvPlane, openCv, pixman, swsPoint, swsBilinear, vips})},
      {{"Pixels2", Layout::Pixels, CV_8UC2, false},
       pixels({direct("LibyuvNone", libyuvPixels<libyuv::UVScale>), openCv, swsPoint, swsBilinear,
               vips})},
      {{"Pixels3", Layout::Pixels, CV_8UC3, false},
       pixels({direct("LibyuvNone", libyuvPixels<libyuv::RGBScale>), openCv, pixman, swsPoint,
               swsBilinear, vips})},
      {{"Pixels4", Layout::Pixels, CV_8UC4, false},
       pixels({direct("LibyuvNone", libyuvPixels<libyuv::ARGBScale>), openCv, pixman, swsPoint,
               swsBilinear, vips})},
      {{"Plane16", Layout::Pixels, CV_16UC1, false},
       pixels({yuvPlane, openCv, swsPoint, swsBilinear, vips})},
      {{"Pixels16x3", Layout::Pixels, CV_16UC3, false},
       pixels({openCv, swsPoint, swsBilinear, vips})},
      {{"I420", Layout::I420, CV_8UC1, false},
       withLevels(bresenhamI420, atLevel<SimdLevel::Ssse3, bresenhamI420>,
                  atLevel<SimdLevel::Avx2, bresenhamI420>,
                  {direct("LibyuvNone", libyuvI420), swsPoint, swsBilinear})},
      {{"NV12", Layout::NV12, CV_8UC1, false},
       withLevels(bresenhamNV12, atLevel<SimdLevel::Ssse3, bresenhamNV12>,
                  atLevel<SimdLevel::Avx2, bresenhamNV12>,
                  {direct("LibyuvNone", libyuvNV12), swsPoint, swsBilinear})},
  };
}

// The sweep's size classes: 640 x 480, 1920 x 1080 and 1920 x 1280, both
// ways, at x2, x3, x5 (the sweep's 499 %) and near identity (99 %), widths
// rounded to multiples of 4 as the sweep rounds them; then video sizes.
std::vector<std::pair<cv::Size, cv::Size>> sizeCases() {
  std::vector<std::pair<cv::Size, cv::Size>> cases;
  for (const cv::Size full : {cv::Size(640, 480), cv::Size(1920, 1080), cv::Size(1920, 1280)}) {
    for (const int percent : {200, 300, 499, 99}) {
      const int w = full.width * percent / 100;
      const cv::Size scaled(4 * ((w + 1) / 4), full.height * percent / 100);
      cases.emplace_back(full, scaled);
      cases.emplace_back(scaled, full);
    }
  }
  // The video sizes users scale between: 1080p to 720p, shrinks by exactly
  // 5 (which average nothing), and 540p doubled.
  cases.emplace_back(cv::Size(1920, 1080), cv::Size(1280, 720));
  cases.emplace_back(cv::Size(1920, 1080), cv::Size(384, 216));
  cases.emplace_back(cv::Size(3840, 2160), cv::Size(768, 432));
  cases.emplace_back(cv::Size(960, 540), cv::Size(1920, 1080));
  return cases;
}

// One case's buffers, kept while its methods run one after the other.
struct CaseBuffers {
  std::string key;
  BenchFrame src;
  BenchFrame dst;
};

std::string caseKey(const Shape& shape, cv::Size from, cv::Size to) {
  return std::string(shape.name) + "/" + std::to_string(from.width) + "x" +
         std::to_string(from.height) + "/" + std::to_string(to.width) + "x" +
         std::to_string(to.height);
}

CaseBuffers& buffersFor(const Shape& shape, cv::Size from, cv::Size to) {
  static CaseBuffers buffers;
  const std::string key = caseKey(shape, from, to);
  if (buffers.key != key) {
    buffers = CaseBuffers{};  // free the last case's planes first
    buffers.src = makeFrame(shape, from, 1);
    buffers.dst = makeFrame(shape, to, 2);
    buffers.key = key;
  }
  return buffers;
}

// Source bytes each kind of scaler must read, over all planes of a frame.
std::pair<double, double> sourceBytesRead(const BenchFrame& src, const BenchFrame& dst) {
  double bresenham = 0, point = 0;
  for (std::size_t i = 0; i < src.planes.size(); ++i) {
    const double rowBytes = static_cast<double>(src.planes[i].cols * src.planes[i].elemSize());
    const int from = src.planes[i].rows, to = dst.planes[i].rows;
    bresenham += rowBytes * static_cast<double>(bresenhamRowsRead(from, to));
    point += rowBytes * static_cast<double>(pointSamplerRowsRead(from, to));
  }
  return {bresenham, point};
}

// The method set up for these frames, outside the timing, or an empty
// call with the benchmark marked as skipped.
ScaleFrame prepared(benchmark::State& state, const PrepareScale& prepare, const BenchFrame& src,
                    BenchFrame& dst) {
  std::string error;
  ScaleFrame scale = prepare(src, dst, error);
  if (!scale) state.SkipWithError(("not set up: " + error).c_str());
  return scale;
}

void runShapeCase(benchmark::State& state, const Shape& shape, const PrepareScale& prepare) {
  cv::setNumThreads(1);
  const cv::Size from(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const cv::Size to(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  CaseBuffers& buffers = buffersFor(shape, from, to);
  const ScaleFrame scale = prepared(state, prepare, buffers.src, buffers.dst);
  if (!scale) return;
  for (auto _ : state) {
    const int code = scale(buffers.src, buffers.dst);
    if (code != 0) {
      state.SkipWithError(("returned " + std::to_string(code)).c_str());
      break;
    }
    benchmark::DoNotOptimize(buffers.dst.planes[0].data);
    benchmark::ClobberMemory();
  }
  const double dstBytes = static_cast<double>(frameBytes(buffers.dst));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dstBytes));
  const auto [bresenhamRead, pointRead] = sourceBytesRead(buffers.src, buffers.dst);
  // Read by the table: the Bresenham rule's source bytes over a point
  // sampler's, the bytes each call moves (its reads and its writes), and
  // the bound: what the rule must move over what a point sampler moves.
  state.counters["sourceBytesRatio"] = bresenhamRead / pointRead;
  state.counters["sourceBytes"] = static_cast<double>(frameBytes(buffers.src));
  state.counters["bresenhamBytesMoved"] = bresenhamRead + dstBytes;
  state.counters["pointBytesMoved"] = pointRead + dstBytes;
  state.counters["bound"] = (bresenhamRead + dstBytes) / (pointRead + dstBytes);
}

// The shrinks by 5 from 3192 x 2395, whose sources (15 to 46 MB) come near
// the cache's size or pass it, measured twice more: with a new source each
// call (copies walked in turn, 128 MB and more in all, as a video's frames
// come) and from a band of 479 of its rows (the same steps down the plane,
// 479 / 96 = 2395 / 480) that the cache holds. The shapes tables repeat
// one source, of which the cache keeps more for a sampler that reads fewer
// of its rows.
const cv::Size kNearCacheSource(3192, 2395), kNearCacheDestination(640, 480);
const cv::Size kHeldSource(3192, 479), kHeldDestination(640, 96);
constexpr std::size_t kPastTheCache = std::size_t{128} << 20;

struct FreshSources {
  std::string key;
  std::vector<BenchFrame> src;
  BenchFrame dst;
};

FreshSources& freshSourcesFor(const Shape& shape, cv::Size from, cv::Size to) {
  static FreshSources sources;
  const std::string key = caseKey(shape, from, to);
  if (sources.key != key) {
    sources = FreshSources{};  // free the last case's copies first
    sources.src.push_back(makeFrame(shape, from, 1));
    const std::size_t bytes = frameBytes(sources.src[0]);
    const std::size_t copies = std::max<std::size_t>(2, (kPastTheCache + bytes - 1) / bytes);
    for (std::size_t copy = 1; copy < copies; ++copy)
      sources.src.push_back(makeFrame(shape, from, 1 + copy));
    sources.dst = makeFrame(shape, to, 2);
    sources.key = key;
  }
  return sources;
}

// Only methods without a set-up of their own: one call serves every copy.
void runFreshSourceCase(benchmark::State& state, const Shape& shape, const PrepareScale& prepare) {
  cv::setNumThreads(1);
  const cv::Size from(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const cv::Size to(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  FreshSources& sources = freshSourcesFor(shape, from, to);
  const ScaleFrame scale = prepared(state, prepare, sources.src[0], sources.dst);
  if (!scale) return;
  std::size_t next = 0;
  for (auto _ : state) {
    const int code = scale(sources.src[next], sources.dst);
    if (code != 0) {
      state.SkipWithError(("returned " + std::to_string(code)).c_str());
      break;
    }
    next = (next + 1) % sources.src.size();
    benchmark::DoNotOptimize(sources.dst.planes[0].data);
    benchmark::ClobberMemory();
  }
}

bool isExtraLevel(const Method& method) {
  const std::string name = method.name;
  return name == "BresenhamSsse3" || name == "BresenhamAvx2";
}

// One way of measuring the shrinks by 5: a family of benchmarks, its sizes
// and how a case runs.
struct SourceResidence {
  const char* family;
  cv::Size from, to;
  void (*run)(benchmark::State&, const Shape&, const PrepareScale&);
};

void registerSourceResidence(const ShapeCase& shapeCase) {
  if (shapeCase.shape.layout != Layout::Pixels || shapeCase.shape.region) return;
  const SourceResidence residences[] = {
      {"FreshSource_", kNearCacheSource, kNearCacheDestination, runFreshSourceCase},
      {"HeldSource_", kHeldSource, kHeldDestination, runShapeCase}};
  for (const SourceResidence& residence : residences) {
    const cv::Size from = residence.from, to = residence.to;
    for (const Method& method : shapeCase.methods) {
      // libyuv and OpenCV only: these tables are about where the source
      // comes from, and the peers that wrap their buffers would need a
      // set-up per copy.
      if (isExtraLevel(method) || method.setUp) continue;
      const std::string name =
          residence.family + std::string(shapeCase.shape.name) + "_" + method.name;
      benchmark::RegisterBenchmark(name.c_str(), residence.run, shapeCase.shape, method.prepare)
          ->ArgNames({"srcW", "srcH", "dstW", "dstH"})
          ->Args({from.width, from.height, to.width, to.height})
          ->MeasureProcessCPUTime();
    }
  }
}

// The fixed cost of one call: a packed plane halved, 64 x 48 (where the
// cost beyond the samples shows) and 640 x 480, through the pixel function,
// through a plan made before the timing, through the packed-plane function
// and through libyuv.
template <typename Scale>
void callCost(benchmark::State& state, Scale scale) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  BenchFrame src{{makeImage(width, height, CV_8UC1, false, 1)}};
  BenchFrame dst{{makeImage(width / 2, height / 2, CV_8UC1, false, 2)}};
  for (auto _ : state) {
    scale(src, dst);
    benchmark::DoNotOptimize(dst.planes[0].data);
    benchmark::ClobberMemory();
  }
}

void CallCost(benchmark::State& state, int (*scale)(const BenchFrame&, BenchFrame&)) {
  callCost(state, scale);
}

void CallCostPlanRun(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  BresenhamScalerPlan* plan = nullptr;
  if (bresenhamScalerPlanCreate(&plan, width, height, width / 2, height / 2, 1, 1, 0.5f) != 0) {
    state.SkipWithError("no plan");
    return;
  }
  callCost(state, [plan](const BenchFrame& src, BenchFrame& dst) {
    const cv::Mat& s = src.planes[0];
    cv::Mat& d = dst.planes[0];
    return bresenhamScalerPlanRun(plan, d.data, sampleStride(d), s.data, sampleStride(s), 0, d.rows);
  });
  bresenhamScalerPlanDestroy(plan);
}

int bresenhamPackedPlane(const BenchFrame& src, BenchFrame& dst) {
  const cv::Mat& s = src.planes[0];
  cv::Mat& d = dst.planes[0];
  bresenhamScalePlane(d.data, s.data, s.cols, s.rows, d.cols, d.rows, 0.5f);
  return 0;
}

void registerCallCosts() {
  for (const auto& [width, height] : {std::pair{64, 48}, std::pair{640, 480}}) {
    const std::vector<int64_t> args{width, height, width / 2, height / 2};
    const std::vector<std::string> names{"srcW", "srcH", "dstW", "dstH"};
    benchmark::RegisterBenchmark("CallCost_BresenhamPixels", CallCost, bresenhamPixels)
        ->ArgNames(names)->Args(args);
    benchmark::RegisterBenchmark("CallCost_BresenhamPlanRun", CallCostPlanRun)
        ->ArgNames(names)->Args(args);
    benchmark::RegisterBenchmark("CallCost_BresenhamPlane", CallCost, bresenhamPackedPlane)
        ->ArgNames(names)->Args(args);
    benchmark::RegisterBenchmark("CallCost_LibyuvNone", CallCost, libyuvPlane)
        ->ArgNames(names)->Args(args);
  }
}

[[maybe_unused]] const bool registered = [] {
  registerCallCosts();
  static const std::vector<ShapeCase> cases = shapeCases();
  for (const ShapeCase& shapeCase : cases) {
    for (const auto& [from, to] : sizeCases()) {
      // Ours first and again last: the table takes the mean of the two.
      std::vector<std::pair<const Method*, int>> order;
      for (const Method& method : shapeCase.methods) order.emplace_back(&method, 0);
      order.emplace_back(&shapeCase.methods.front(), 1);
      for (const auto& [method, pass] : order) {
        const std::string name = std::string("Shape_") + shapeCase.shape.name + "_" + method->name;
        // Process CPU time: libvips works on a thread of its pool.
        benchmark::RegisterBenchmark(name.c_str(), runShapeCase, shapeCase.shape, method->prepare)
            ->ArgNames({"srcW", "srcH", "dstW", "dstH", "pass"})
            ->Args({from.width, from.height, to.width, to.height, pass})
            ->MeasureProcessCPUTime();
      }
    }
    registerSourceResidence(shapeCase);
  }
  return true;
}();

}  // namespace
