// Both Gaussian passes run over the interior only: the crop of 5 samples at
// each edge removes exactly the outputs whose window would pass the image,
// so no edge mode is ever needed.
//
// The original's own terms (local mean and variance) are worked out once
// in double precision. A comparison then filters only what depends on the
// candidate, in single precision and in terms of the difference
// D = candidate - original, which is small wherever the two agree:
//   uy  = ux + G(D)
//   vxy = vx + cov,  cov = G(Xc D) - uxc G(D), Xc = X - 128, uxc = ux - 128
//   vy  = vx + 2 cov + G(D^2) - G(D)^2
// so that S = (1 - G(D)^2 / B1) (1 - (G(D^2) - G(D)^2) / B2): each factor is
// one minus a term that vanishes where the images agree, and S keeps its
// precision near 1, where a direct difference of large sums would lose it.
//
// Floating-point work is done lane by lane in a fixed order (no
// reassociation, no fused multiply-add), so every machine and every vector
// width prints the same digits.
#include "ssim.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "round_trips.h"

namespace {

constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
constexpr float kCentre = 128;

// scipy.ndimage's Gaussian weights for sigma 1.5, truncated at 3.5 sigma:
// the weight of an offset of k samples, k = 0..5, normalised to sum to 1.
template <typename Real>
std::array<Real, kSsimRadius + 1> gaussianWeights() {
  std::array<Real, kSsimRadius + 1> weights{};
  double sum = 0;
  for (int k = -kSsimRadius; k <= kSsimRadius; ++k) sum += std::exp(-0.5 / (1.5 * 1.5) * k * k);
  for (int k = 0; k <= kSsimRadius; ++k)
    weights[k] = static_cast<Real>(std::exp(-0.5 / (1.5 * 1.5) * k * k) / sum);
  return weights;
}

const std::array<double, kSsimRadius + 1> kWeights = gaussianWeights<double>();
const std::array<float, kSsimRadius + 1> kFloatWeights = gaussianWeights<float>();

// Geometry of the interior, in samples (channels interleaved).
struct Interior {
  int step;   // samples between horizontal neighbours: the channel count
  int first;  // first interior sample of a row
  int width;  // interior samples per row
  int rows;   // interior rows
};

Interior interiorOf(const cv::Mat& image) {
  const int channels = image.channels();
  return {channels, kSsimRadius * channels, (image.cols - 2 * kSsimRadius) * channels,
          image.rows - 2 * kSsimRadius};
}

// The passes run over column tiles of the interior, so that the 11 filtered
// rows of every quantity stay in the first-level cache.
constexpr int kTileSamples = 192;

// A tile: interior samples [start, start + width) of every row, which the
// horizontal pass makes from `span` source samples starting `margin` before.
struct Tile {
  int start;
  int width;
  int margin;  // kSsimRadius neighbours on either side
  int span() const { return width + 2 * margin; }
};

// The same code built for each x86-64 level; std::fma rounds once on every
// machine, in hardware where the level has it.
#define VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))

// out[j] = the horizontal Gaussian of `row` at interior sample j.
// `row` holds the tile's span; `s` is the channel count.
template <typename Real>
inline void filterRowWith(Real* __restrict out, const Real* __restrict row, const Tile& tile,
                          int s, const std::array<Real, kSsimRadius + 1>& w) {
  const Real* centre = row + tile.margin;
  for (int j = 0; j < tile.width; ++j) {
    Real sum = w[0] * centre[j];
    for (int k = 1; k <= kSsimRadius; ++k)
      sum = std::fma(w[k], centre[j - k * s] + centre[j + k * s], sum);
    out[j] = sum;
  }
}

// out[j] = the vertical Gaussian of the 11 filtered rows around it.
template <typename Real>
inline void filterColumnWith(Real* __restrict out, const Real* const* rows, int width,
                             const std::array<Real, kSsimRadius + 1>& w) {
  for (int j = 0; j < width; ++j) {
    Real sum = w[0] * rows[kSsimRadius][j];
    for (int k = 1; k <= kSsimRadius; ++k)
      sum = std::fma(w[k], rows[kSsimRadius - k][j] + rows[kSsimRadius + k][j], sum);
    out[j] = sum;
  }
}

// Four output rows at once from the 14 filtered rows around them: each row
// loaded once serves up to four outputs.
constexpr int kRowsPerGroup = 4;
constexpr int kGroupWindow = kSsimWindow + kRowsPerGroup - 1;

template <typename Real>
inline void filterColumnsWith(Real* const* __restrict out, const Real* const* rows, int width,
                              const std::array<Real, kSsimRadius + 1>& w) {
  Real* __restrict out0 = out[0];
  Real* __restrict out1 = out[1];
  Real* __restrict out2 = out[2];
  Real* __restrict out3 = out[3];
  // The outputs never overlap the filtered rows.
#pragma GCC ivdep
  for (int j = 0; j < width; ++j) {
    Real v[kGroupWindow];
    for (int k = 0; k < kGroupWindow; ++k) v[k] = rows[k][j];
    Real sums[kRowsPerGroup];
    for (int m = 0; m < kRowsPerGroup; ++m) {
      const int c = m + kSsimRadius;
      Real sum = w[0] * v[c];
      for (int k = 1; k <= kSsimRadius; ++k) sum = std::fma(w[k], v[c - k] + v[c + k], sum);
      sums[m] = sum;
    }
    out0[j] = sums[0];
    out1[j] = sums[1];
    out2[j] = sums[2];
    out3[j] = sums[3];
  }
}

VECTOR_CLONES void filterColumns(double* const* out, const double* const* rows, int width) {
  filterColumnsWith(out, rows, width, kWeights);
}
VECTOR_CLONES void filterColumns(float* const* out, const float* const* rows, int width) {
  filterColumnsWith(out, rows, width, kFloatWeights);
}

VECTOR_CLONES void filterRow(double* out, const double* row, const Tile& tile, int step) {
  filterRowWith(out, row, tile, step, kWeights);
}
VECTOR_CLONES void filterRow(float* out, const float* row, const Tile& tile, int step) {
  filterRowWith(out, row, tile, step, kFloatWeights);
}
VECTOR_CLONES void filterColumn(double* out, const double* const* rows, int width) {
  filterColumnWith(out, rows, width, kWeights);
}
VECTOR_CLONES void filterColumn(float* out, const float* const* rows, int width) {
  filterColumnWith(out, rows, width, kFloatWeights);
}

// The horizontally filtered rows of several quantities, kept for the 14
// source rows that the next group of output rows needs.
template <typename Real>
class FilteredRows {
 public:
  FilteredRows(int quantities, int width)
      : width_(width), storage_(static_cast<size_t>(quantities) * kGroupWindow * width) {}

  Real* row(int quantity, int sourceRow) {
    return storage_.data() +
           (static_cast<size_t>(quantity) * kGroupWindow + sourceRow % kGroupWindow) * width_;
  }

  // The `count` rows from source row `first` on, in order.
  template <size_t kCount>
  void rowsFrom(int quantity, int first, const Real* (&rows)[kCount]) {
    for (size_t k = 0; k < kCount; ++k) rows[k] = row(quantity, first + static_cast<int>(k));
  }

 private:
  size_t width_;
  std::vector<Real> storage_;
};

// Runs both passes over `quantities` source quantities, tile by tile.
// fillRow(y, tile, rows) puts the tile's span of each quantity for image
// row y side by side in rows (spans of tile.span() samples, starting at
// sample in.first + tile.start - tile.margin of the row); consumeRow(r,
// tile, filtered) gets the tile's part of interior row r of each, side by
// side (tile.width samples each), for r in order.
template <typename Real, typename Fill, typename Consume>
void gaussianPasses(const Interior& in, int quantities, Fill fillRow, Consume consumeRow) {
  const int tileWidth = std::min(kTileSamples, in.width);
  const int imageRows = in.rows + 2 * kSsimRadius;
  FilteredRows<Real> filtered(quantities, tileWidth);
  const int margin = kSsimRadius * in.step;
  std::vector<Real> source(static_cast<size_t>(quantities) * (tileWidth + 2 * margin));
  const size_t rowOfAll = static_cast<size_t>(quantities) * tileWidth;
  std::vector<Real> vertical(kRowsPerGroup * rowOfAll);
  for (int start = 0; start < in.width; start += tileWidth) {
    const Tile tile{start, std::min(tileWidth, in.width - start), margin};
    int centre = kSsimRadius;  // the next output row, in image rows
    for (int y = 0; y < imageRows; ++y) {
      fillRow(y, tile, source.data());
      for (int q = 0; q < quantities; ++q)
        filterRow(filtered.row(q, y), source.data() + static_cast<size_t>(q) * tile.span(), tile,
                  in.step);
      for (; centre + kRowsPerGroup - 1 + kSsimRadius <= y; centre += kRowsPerGroup) {
        for (int q = 0; q < quantities; ++q) {
          const Real* rows[kGroupWindow];
          filtered.rowsFrom(q, centre - kSsimRadius, rows);
          Real* out[kRowsPerGroup];
          for (int m = 0; m < kRowsPerGroup; ++m)
            out[m] = vertical.data() + m * rowOfAll + static_cast<size_t>(q) * tile.width;
          filterColumns(out, rows, tile.width);
        }
        for (int m = 0; m < kRowsPerGroup; ++m)
          consumeRow(centre + m - kSsimRadius, tile, vertical.data() + m * rowOfAll);
      }
      if (y < imageRows - 1) continue;
      // The last rows, fewer than a group.
      for (; centre + kSsimRadius <= y; ++centre) {
        for (int q = 0; q < quantities; ++q) {
          const Real* rows[kSsimWindow];
          filtered.rowsFrom(q, centre - kSsimRadius, rows);
          filterColumn(vertical.data() + static_cast<size_t>(q) * tile.width, rows, tile.width);
        }
        consumeRow(centre - kSsimRadius, tile, vertical.data());
      }
    }
  }
}

VECTOR_CLONES void differenceRows(float* __restrict rows, const uint8_t* __restrict x,
                                  const uint8_t* __restrict y, int samples) {
  for (int i = 0; i < samples; ++i) {
    const float difference = static_cast<float>(y[i] - x[i]);
    rows[i] = difference;
    rows[samples + i] = (static_cast<float>(x[i]) - kCentre) * difference;
    rows[2 * samples + i] = difference * difference;
  }
}

// 1 - S at each interior sample of a row.
VECTOR_CLONES void dissimilarityRow(float* __restrict out, const float* __restrict centredMeanX,
                                    const float* __restrict varianceX,
                                    const float* __restrict meanD, const float* __restrict meanXD,
                                    const float* __restrict meanDD, int width) {
  const float c1 = static_cast<float>(kC1);
  const float c2 = static_cast<float>(kC2);
  for (int j = 0; j < width; ++j) {
    const float ux = centredMeanX[j] + kCentre;
    const float gD = meanD[j];
    const float uy = ux + gD;
    const float squaredMeanD = gD * gD;
    const float varianceD = meanDD[j] - squaredMeanD;
    const float covariance = meanXD[j] - centredMeanX[j] * gD;
    const float b1 = ux * ux + uy * uy + c1;
    const float b2 = 2 * varianceX[j] + 2 * covariance + varianceD + c2;
    // 1 - S = l + c - l c with l = gD^2 / b1 and c = varianceD / b2,
    // over one division.
    out[j] = (squaredMeanD * (b2 - varianceD) + varianceD * b1) / (b1 * b2);
  }
}

// Sum in eight interleaved partial sums, a fixed order whatever the vector
// width.
double rowSum(const float* values, int width) {
  double partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int j = 0;
  for (; j + 8 <= width; j += 8)
    for (int lane = 0; lane < 8; ++lane) partial[lane] += values[j + lane];
  for (; j < width; ++j) partial[0] += values[j];
  return ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
         ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

}  // namespace

bool ssimApplies(cv::Size size) { return size.width >= kSsimWindow && size.height >= kSsimWindow; }

SsimReference makeSsimReference(const cv::Mat& original) {
  CV_Assert(original.depth() == CV_8U && isPacked(original) && ssimApplies(original.size()));
  const Interior in = interiorOf(original);
  SsimReference reference{original, {}, {}};
  const size_t interiorSamples = static_cast<size_t>(in.width) * in.rows;
  reference.mean.resize(interiorSamples);
  reference.variance.resize(interiorSamples);
  gaussianPasses<double>(
      in, 2,
      [&](int y, const Tile& tile, double* rows) {
        const uint8_t* x = original.ptr<uint8_t>(y) + in.first + tile.start - tile.margin;
        for (int i = 0; i < tile.span(); ++i) {
          rows[i] = x[i];
          rows[tile.span() + i] = static_cast<double>(x[i]) * x[i];
        }
      },
      [&](int row, const Tile& tile, const double* filtered) {
        const size_t offset = static_cast<size_t>(row) * in.width + tile.start;
        float* mean = reference.mean.data() + offset;
        float* variance = reference.variance.data() + offset;
        for (int j = 0; j < tile.width; ++j) {
          mean[j] = static_cast<float>(filtered[j] - kCentre);
          variance[j] = static_cast<float>(filtered[tile.width + j] - filtered[j] * filtered[j]);
        }
      });
  return reference;
}

double ssimAgainst(const SsimReference& reference, const cv::Mat& candidate) {
  const cv::Mat& original = reference.original;
  CV_Assert(candidate.size() == original.size() && candidate.type() == original.type() &&
            isPacked(candidate));
  const Interior in = interiorOf(original);
  std::vector<float> dissimilarity(static_cast<size_t>(std::min(kTileSamples, in.width)));
  double total = 0;
  gaussianPasses<float>(
      in, 3,
      [&](int y, const Tile& tile, float* rows) {
        const ptrdiff_t offset = in.first + tile.start - tile.margin;
        differenceRows(rows, original.ptr<uint8_t>(y) + offset, candidate.ptr<uint8_t>(y) + offset,
                       tile.span());
      },
      [&](int row, const Tile& tile, const float* filtered) {
        const size_t offset = static_cast<size_t>(row) * in.width + tile.start;
        dissimilarityRow(dissimilarity.data(), reference.mean.data() + offset,
                         reference.variance.data() + offset, filtered, filtered + tile.width,
                         filtered + 2 * tile.width, tile.width);
        total += rowSum(dissimilarity.data(), tile.width);
      });
  return 1 - total / (static_cast<double>(in.width) * in.rows);
}
