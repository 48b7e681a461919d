// Both Gaussian passes run over the interior only: the crop of 5 samples at
// each edge removes exactly the outputs whose window would pass the image,
// so no edge mode is ever needed.
//
// Floating-point work is done lane by lane in a fixed order (no
// reassociation, no fused multiply-add), so every machine prints the same
// digits.
#include "ssim.h"

#include <array>
#include <cmath>

#include "round_trips.h"

namespace {

constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// scipy.ndimage's Gaussian weights for sigma 1.5, truncated at 3.5 sigma:
// kWeights[k] for an offset of k samples, k = 0..5, normalised to sum to 1.
std::array<double, kSsimRadius + 1> gaussianWeights() {
  std::array<double, kSsimRadius + 1> weights{};
  double sum = 0;
  for (int k = -kSsimRadius; k <= kSsimRadius; ++k) sum += std::exp(-0.5 / (1.5 * 1.5) * k * k);
  for (int k = 0; k <= kSsimRadius; ++k) weights[k] = std::exp(-0.5 / (1.5 * 1.5) * k * k) / sum;
  return weights;
}

const std::array<double, kSsimRadius + 1> kWeights = gaussianWeights();

// Geometry of the interior, in samples (channels interleaved).
struct Interior {
  int rowSamples;    // samples in a full row
  int step;          // samples between horizontal neighbours: the channel count
  int first;         // first interior sample of a row
  int width;         // interior samples per row
  int rows;          // interior rows
};

Interior interiorOf(const cv::Mat& image) {
  const int channels = image.channels();
  return {image.cols * channels, channels, kSsimRadius * channels,
          (image.cols - 2 * kSsimRadius) * channels, image.rows - 2 * kSsimRadius};
}

// out[j] = the horizontal Gaussian of `row` at interior sample j.
__attribute__((target_clones("avx2", "default")))
void filterRow(double* __restrict out, const double* __restrict row, const Interior& in) {
  const double* centre = row + in.first;
  const int s = in.step;
  for (int j = 0; j < in.width; ++j) {
    double sum = kWeights[0] * centre[j];
    for (int k = 1; k <= kSsimRadius; ++k)
      sum += kWeights[k] * (centre[j - k * s] + centre[j + k * s]);
    out[j] = sum;
  }
}

// out[j] = the vertical Gaussian of the 11 filtered rows around it.
__attribute__((target_clones("avx2", "default")))
void filterColumn(double* __restrict out, const double* const* rows, int width) {
  for (int j = 0; j < width; ++j) {
    double sum = kWeights[0] * rows[kSsimRadius][j];
    for (int k = 1; k <= kSsimRadius; ++k)
      sum += kWeights[k] * (rows[kSsimRadius - k][j] + rows[kSsimRadius + k][j]);
    out[j] = sum;
  }
}

// The horizontally filtered rows of several quantities, kept for the 11
// source rows that the current output row needs.
class FilteredRows {
 public:
  FilteredRows(int quantities, const Interior& in)
      : width_(in.width), storage_(static_cast<size_t>(quantities) * kSsimWindow * in.width) {}

  double* row(int quantity, int sourceRow) {
    return storage_.data() +
           (static_cast<size_t>(quantity) * kSsimWindow + sourceRow % kSsimWindow) * width_;
  }

  // The 11 rows centred on output row `centre`, in order.
  void window(int quantity, int centre, const double* (&rows)[kSsimWindow]) {
    for (int k = 0; k < kSsimWindow; ++k) rows[k] = row(quantity, centre - kSsimRadius + k);
  }

 private:
  size_t width_;
  std::vector<double> storage_;
};

template <typename Fill, typename Consume>
void gaussianPasses(const Interior& in, int quantities, int imageRows, Fill fillRow,
                    Consume consumeRow) {
  FilteredRows filtered(quantities, in);
  std::vector<double> source(static_cast<size_t>(quantities) * in.rowSamples);
  std::vector<double> vertical(static_cast<size_t>(quantities) * in.width);
  for (int y = 0; y < imageRows; ++y) {
    fillRow(y, source.data());
    for (int q = 0; q < quantities; ++q)
      filterRow(filtered.row(q, y), source.data() + static_cast<size_t>(q) * in.rowSamples, in);
    if (y < kSsimWindow - 1) continue;
    const int centre = y - kSsimRadius;
    for (int q = 0; q < quantities; ++q) {
      const double* rows[kSsimWindow];
      filtered.window(q, centre, rows);
      filterColumn(vertical.data() + static_cast<size_t>(q) * in.width, rows, in.width);
    }
    consumeRow(centre - kSsimRadius, vertical.data());
  }
}

__attribute__((target_clones("avx2", "default")))
void similarityRow(double* __restrict out, const float* __restrict meanX,
                   const float* __restrict varianceX, const double* __restrict meanY,
                   const double* __restrict meanYY, const double* __restrict meanXY, int width) {
  for (int j = 0; j < width; ++j) {
    const double ux = meanX[j];
    const double uy = meanY[j];
    const double vx = varianceX[j];
    const double vy = meanYY[j] - uy * uy;
    const double vxy = meanXY[j] - ux * uy;
    out[j] = ((2 * ux * uy + kC1) * (2 * vxy + kC2)) /
             ((ux * ux + uy * uy + kC1) * (vx + vy + kC2));
  }
}

// Sum in four interleaved partial sums, a fixed order that vector code can
// follow exactly.
double rowSum(const double* values, int width) {
  double partial[4] = {0, 0, 0, 0};
  int j = 0;
  for (; j + 4 <= width; j += 4)
    for (int lane = 0; lane < 4; ++lane) partial[lane] += values[j + lane];
  for (; j < width; ++j) partial[0] += values[j];
  return (partial[0] + partial[1]) + (partial[2] + partial[3]);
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
  gaussianPasses(
      in, 2, original.rows,
      [&](int y, double* rows) {
        const uint8_t* x = original.ptr<uint8_t>(y);
        for (int i = 0; i < in.rowSamples; ++i) {
          rows[i] = x[i];
          rows[in.rowSamples + i] = static_cast<double>(x[i]) * x[i];
        }
      },
      [&](int row, const double* filtered) {
        float* mean = reference.mean.data() + static_cast<size_t>(row) * in.width;
        float* variance = reference.variance.data() + static_cast<size_t>(row) * in.width;
        for (int j = 0; j < in.width; ++j) {
          mean[j] = static_cast<float>(filtered[j]);
          variance[j] = static_cast<float>(filtered[in.width + j] - filtered[j] * filtered[j]);
        }
      });
  return reference;
}

double ssimAgainst(const SsimReference& reference, const cv::Mat& candidate) {
  const cv::Mat& original = reference.original;
  CV_Assert(candidate.size() == original.size() && candidate.type() == original.type() &&
            isPacked(candidate));
  const Interior in = interiorOf(original);
  std::vector<double> similarity(static_cast<size_t>(in.width));
  double total = 0;
  gaussianPasses(
      in, 3, original.rows,
      [&](int y, double* rows) {
        const uint8_t* x = original.ptr<uint8_t>(y);
        const uint8_t* c = candidate.ptr<uint8_t>(y);
        for (int i = 0; i < in.rowSamples; ++i) {
          const double value = c[i];
          rows[i] = value;
          rows[in.rowSamples + i] = value * value;
          rows[2 * in.rowSamples + i] = value * x[i];
        }
      },
      [&](int row, const double* filtered) {
        const size_t offset = static_cast<size_t>(row) * in.width;
        similarityRow(similarity.data(), reference.mean.data() + offset,
                      reference.variance.data() + offset, filtered, filtered + in.width,
                      filtered + 2 * in.width, in.width);
        total += rowSum(similarity.data(), in.width);
      });
  return total / (static_cast<double>(in.width) * in.rows);
}
