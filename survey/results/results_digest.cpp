/*
 * Streams results.csv once through a ResultsReader and builds the means and the tally. Each record
 * goes into two means per averaged column, one for its scale and one for its band, while its tally
 * figure waits in an InputTally. When the next input begins, or the file ends, those figures are
 * compared with Bresenham's and dropped, so memory holds the figures of one input at a time. An
 * input's records must therefore stand together in the file.
 */
#include "results_digest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "results_csv.h"
#include "results_reader.h"

void MeanOf::add(double value) {
  // One infinite value would make the whole sum infinite. Kept apart, 30, 40 and inf give a mean
  // of 35 and one infinite value.
  if (std::isinf(value)) {
    ++infinite;
  } else {
    sum += value;
    ++finite;
  }
}

double MeanOf::mean() const { return finite == 0 ? INFINITY : sum / static_cast<double>(finite); }

const std::vector<MeanColumn>& meanColumns() {
  static const std::vector<MeanColumn> columns = {
      {Measure::Psnr, "psnr", &QualityMeans::psnr},
      {Measure::Ssim, "ssim", &QualityMeans::ssim},
      {Measure::Butteraugli, "butteraugli", &QualityMeans::butteraugli},
      {Measure::Butteraugli, "butteraugli_3norm", &QualityMeans::butteraugli3norm},
  };
  return columns;
}

namespace {

int indexIn(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Both ends of a band belong to it: 49 falls in band 2 and 50 in band 3. A scale outside 1 to 499
// gives -1.
int bandOf(int scale) {
  for (size_t band = 0; band < kScaleBands.size(); ++band)
    if (scale >= kScaleBands[band].first && scale <= kScaleBands[band].last)
      return static_cast<int>(band);
  return -1;
}

// The tallied figures of one input's rows, by (method, scale), to set
// Bresenham's against the others once the input's rows are all read. A
// figure is in the tally's own sense: sad as it is, PSNR and SSIM negated,
// so that smaller is better throughout.
class InputTally {
 public:
  void add(int method, int scale, double figure) { sads_[{method, scale}] = figure; }
  bool has(int method, int scale) const { return sads_.count({method, scale}) != 0; }

  // Sets each other method's figure against Bresenham's at the same scale. With sad 1200 for
  // Bresenham and 1500 for the method, smaller goes up; with PSNR 32 and 30, kept as -32 and -30,
  // it does too.
  void flushInto(std::vector<BresenhamTally>& tallies, int bresenham) {
    for (const auto& [key, sad] : sads_) {
      if (key.first == bresenham) continue;
      const auto own = sads_.find({bresenham, key.second});
      if (own == sads_.end()) continue;
      BresenhamTally& tally = tallies[key.first];
      if (own->second < sad) ++tally.smaller;
      else if (own->second == sad) ++tally.equal;
      else ++tally.larger;
    }
    sads_.clear();
  }

 private:
  std::map<std::pair<int, int>, double> sads_;
};

}  // namespace

ResultsDigest digestResults(const std::string& resultsPath, const std::vector<std::string>& methods,
                            const std::vector<int>& scales) {
  ResultsReader reader(resultsPath, methods, scales);
  ResultsDigest digest;
  digest.methods = methods;
  digest.scales = scales;
  digest.byScale.assign(methods.size(), std::vector<QualityMeans>(scales.size()));
  digest.byBand.assign(methods.size(), {});
  const int bresenham = indexIn(methods, "bresenham");
  if (bresenham >= 0) digest.againstBresenham.assign(methods.size(), {});
  digest.measures = reader.measures();

  struct Averaged {
    int column;
    MeanOf QualityMeans::*mean;
  };
  std::vector<Averaged> averaged;
  for (const MeanColumn& mean : meanColumns())
    if (hasMeasure(digest.measures, mean.measure))
      averaged.push_back({reader.columnNamed(mean.column), mean.mean});
  // Without sad, the column in its place is the first measured one, since the measures follow the
  // seven leading columns.
  digest.tallyColumn = reader.columnNamed("sad") >= 0 ? "sad" : reader.columns()[kSadColumn];
  const int tallyColumn = reader.columnNamed(digest.tallyColumn);
  const double tallySense =
      digest.tallyColumn == "psnr" || digest.tallyColumn == "ssim" ? -1.0 : 1.0;
  InputTally tally;
  std::string currentImage;
  while (reader.next()) {
    const std::vector<std::string>& fields = reader.fields();
    const int method = static_cast<int>(reader.method());
    const int scale = reader.scale();
    const size_t scaleIndex = reader.scaleIndex();
    // A method and scale seen before under the same image name mean that the name has come round
    // again, so a new input is opened.
    if (digest.inputs == 0 || fields[kImageColumn] != currentImage || tally.has(method, scale)) {
      if (bresenham >= 0) tally.flushInto(digest.againstBresenham, bresenham);
      currentImage = fields[kImageColumn];
      ++digest.inputs;
    }
    QualityMeans& atScale = digest.byScale[method][scaleIndex];
    QualityMeans& inBand = digest.byBand[method][bandOf(scale)];
    for (const Averaged& column : averaged) {
      const std::string& field = fields[static_cast<size_t>(column.column)];
      if (field.empty()) continue;  // the measure does not apply to the image
      const double value = std::strtod(field.c_str(), nullptr);
      (atScale.*column.mean).add(value);
      (inBand.*column.mean).add(value);
    }
    const std::string& figure = fields[static_cast<size_t>(tallyColumn)];
    if (!figure.empty()) tally.add(method, scale, tallySense * std::strtod(figure.c_str(), nullptr));
  }
  // No later record closes the last input, so it is flushed here.
  if (bresenham >= 0) tally.flushInto(digest.againstBresenham, bresenham);
  return digest;
}
