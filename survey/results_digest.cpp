/*
 * Reads results.csv in one pass, header first, and gathers means per method by scale and by band,
 * together with Bresenham's tally. The header decides which columns are averaged and which one is
 * tallied. Records are checked against the methods and scales before they are counted, and a bad
 * one ends the pass with an exception, so no partial digest is returned. The tally looks at one
 * input at a time and relies on an input's records being next to each other.
 */
#include "results_digest.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

#include "results_csv.h"

void MeanOf::add(double value) {
  if (std::isinf(value)) {
    ++infinite;
  } else {
    sum += value;
    ++finite;
  }
}

// Infinity stands for no finite value at all, so an empty mean and an all-infinite one look alike
// here; empty() and onlyInfinite() tell them apart.
double MeanOf::mean() const { return finite == 0 ? INFINITY : sum / static_cast<double>(finite); }

const std::vector<MeanColumn>& meanColumns() {
  // One measure can have two columns, as butteraugli does, so entries are chosen by measure and
  // then looked up by column name.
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

// The bands meet without gaps from 1 to 499, and 100 has band 4 to itself, so a scale in that
// range matches exactly one.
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

  void flushInto(std::vector<BresenhamTally>& tallies, int bresenham) {
    for (const auto& [key, sad] : sads_) {
      if (key.first == bresenham) continue;
      // Bresenham's figure must be of the same scale; where it has none, the pair is left out.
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
  std::ifstream in(resultsPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + resultsPath);
  ResultsDigest digest;
  digest.methods = methods;
  digest.scales = scales;
  digest.byScale.assign(methods.size(), std::vector<QualityMeans>(scales.size()));
  digest.byBand.assign(methods.size(), {});
  const int bresenham = indexIn(methods, "bresenham");
  if (bresenham >= 0) digest.againstBresenham.assign(methods.size(), {});

  std::vector<std::string> fields;
  std::string text, currentImage;
  if (!readCsvRecord(in, fields, text)) throw std::runtime_error(resultsPath + " is empty");
  // The line feed is cut off before the header is matched; a header without one is refused as
  // incomplete.
  const std::optional<std::vector<Measure>> measured =
      text.empty() || text.back() != '\n' ? std::nullopt
                                            : measuresOfHeader(text.substr(0, text.size() - 1));
  if (!measured) throw std::runtime_error(resultsPath + " does not start with the results header");
  digest.measures = *measured;
  const std::vector<std::string> columns = fields;
  struct Averaged {
    int column;
    MeanOf QualityMeans::*mean;
  };
  std::vector<Averaged> averaged;
  for (const MeanColumn& mean : meanColumns())
    if (hasMeasure(digest.measures, mean.measure))
      averaged.push_back({indexIn(columns, mean.column), mean.mean});
  digest.tallyColumn = indexIn(columns, "sad") >= 0 ? "sad" : columns[kSadColumn];
  const int tallyColumn = indexIn(columns, digest.tallyColumn);
  const double tallySense =
      digest.tallyColumn == "psnr" || digest.tallyColumn == "ssim" ? -1.0 : 1.0;
  InputTally tally;
  while (readCsvRecord(in, fields, text)) {
    if (fields.size() != columns.size())
      throw std::runtime_error(resultsPath + " holds a malformed record: " + text);
    const int method = indexIn(methods, fields[kMethodColumn]);
    const int scale = std::atoi(fields[kScaleColumn].c_str());
    // Needs the scales in ascending order. lower_bound gives the first scale that is not smaller,
    // hence the test for equality.
    const auto scaleAt = std::lower_bound(scales.begin(), scales.end(), scale);
    if (method < 0 || scaleAt == scales.end() || *scaleAt != scale)
      throw std::runtime_error(resultsPath + " holds a record outside the survey: " + text);
    const size_t scaleIndex = static_cast<size_t>(scaleAt - scales.begin());
    // The first record opens an input whatever its name; after that a change of name does, or a
    // method and scale already tallied, as when one name comes twice in a row.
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
      // strtod reads the writer's inf as infinity, which add() counts apart from the finite
      // values.
      const double value = std::strtod(field.c_str(), nullptr);
      (atScale.*column.mean).add(value);
      (inBand.*column.mean).add(value);
    }
    const std::string& figure = fields[static_cast<size_t>(tallyColumn)];
    if (!figure.empty()) tally.add(method, scale, tallySense * std::strtod(figure.c_str(), nullptr));
  }
  // The loop flushes an input only when the next one begins, which leaves the last to be done
  // here.
  if (bresenham >= 0) tally.flushInto(digest.againstBresenham, bresenham);
  return digest;
}
