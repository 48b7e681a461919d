#include "results_digest.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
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

double MeanOf::mean() const { return finite == 0 ? INFINITY : sum / static_cast<double>(finite); }

namespace {

int indexIn(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

int bandOf(int scale) {
  for (size_t band = 0; band < kScaleBands.size(); ++band)
    if (scale >= kScaleBands[band].first && scale <= kScaleBands[band].last)
      return static_cast<int>(band);
  return -1;
}

// The sads of one input's rows, by (method, scale), to set Bresenham's
// against the others once the input's rows are all read.
class InputTally {
 public:
  void add(int method, int scale, long long sad) { sads_[{method, scale}] = sad; }
  bool has(int method, int scale) const { return sads_.count({method, scale}) != 0; }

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
  std::map<std::pair<int, int>, long long> sads_;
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
  bool header = true;
  InputTally tally;
  while (readCsvRecord(in, fields, text)) {
    if (header) {
      if (text != std::string(kResultsHeader) + "\n")
        throw std::runtime_error(resultsPath + " does not start with the results header");
      header = false;
      continue;
    }
    if (fields.size() != kResultsColumns)
      throw std::runtime_error(resultsPath + " holds a malformed record: " + text);
    const int method = indexIn(methods, fields[kMethodColumn]);
    const int scale = std::atoi(fields[kScaleColumn].c_str());
    const auto scaleAt = std::lower_bound(scales.begin(), scales.end(), scale);
    if (method < 0 || scaleAt == scales.end() || *scaleAt != scale)
      throw std::runtime_error(resultsPath + " holds a record outside the survey: " + text);
    const size_t scaleIndex = static_cast<size_t>(scaleAt - scales.begin());
    if (digest.inputs == 0 || fields[kImageColumn] != currentImage || tally.has(method, scale)) {
      if (bresenham >= 0) tally.flushInto(digest.againstBresenham, bresenham);
      currentImage = fields[kImageColumn];
      ++digest.inputs;
    }
    const double psnr = std::strtod(fields[kPsnrColumn].c_str(), nullptr);
    QualityMeans& atScale = digest.byScale[method][scaleIndex];
    QualityMeans& inBand = digest.byBand[method][bandOf(scale)];
    atScale.psnr.add(psnr);
    inBand.psnr.add(psnr);
    if (!fields[kSsimColumn].empty()) {
      const double ssim = std::strtod(fields[kSsimColumn].c_str(), nullptr);
      atScale.ssim.add(ssim);
      inBand.ssim.add(ssim);
    }
    tally.add(method, scale, std::atoll(fields[kSadColumn].c_str()));
  }
  if (header) throw std::runtime_error(resultsPath + " is empty");
  if (bresenham >= 0) tally.flushInto(digest.againstBresenham, bresenham);
  return digest;
}
