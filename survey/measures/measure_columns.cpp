/*
 * Translates between measures, their names on the command line and their columns in results.csv.
 * One table holds all three, and the lists, parsers and header are derived from it. The enum's
 * order is the fixed order throughout: it indexes the table, sorts a parsed list and guides the
 * reading of a header.
 */
#include "measure_columns.h"

#include <algorithm>
#include <sstream>

namespace {

struct MeasureInfo {
  Measure measure;
  const char* name;
  std::vector<std::string> columns;
};

// The rows must stand in the order of the enum, because infoOf uses a measure's value as the
// index. A new measure needs its row at the matching place.
const std::vector<MeasureInfo>& measureTable() {
  static const std::vector<MeasureInfo> table = {
      {Measure::Sad, "sad", {"sad"}},
      {Measure::Mae, "mae", {"mae"}},
      {Measure::MaxError, "max_error", {"max_error"}},
      {Measure::Psnr, "psnr", {"psnr"}},
      {Measure::Ssim, "ssim", {"ssim"}},
      {Measure::Butteraugli, "butteraugli", {"butteraugli", "butteraugli_3norm"}},
  };
  return table;
}

const MeasureInfo& infoOf(Measure measure) {
  return measureTable()[static_cast<size_t>(measure)];
}

constexpr const char* kLeadingColumns =
    "image,width,height,method,scale,scaled_width,scaled_height";

}  // namespace

const std::vector<Measure>& defaultMeasures() {
  // Written out by hand, unlike allMeasures, so a new row in the table does not become a default
  // by itself.
  static const std::vector<Measure> measures = {Measure::Sad, Measure::Mae, Measure::MaxError,
                                                Measure::Psnr, Measure::Ssim};
  return measures;
}

const std::vector<Measure>& allMeasures() {
  static const std::vector<Measure> measures = [] {
    std::vector<Measure> all;
    for (const MeasureInfo& info : measureTable()) all.push_back(info.measure);
    return all;
  }();
  return measures;
}

const char* measureName(Measure measure) { return infoOf(measure).name; }

std::optional<std::vector<Measure>> parseMeasureList(const std::string& text) {
  std::vector<Measure> chosen;
  std::istringstream stream(text);
  std::string name;
  while (std::getline(stream, name, ',')) {
    const auto found = std::find_if(measureTable().begin(), measureTable().end(),
                                    [&](const MeasureInfo& info) { return name == info.name; });
    // An empty name matches no row, so "sad,,mae" is refused like an unknown or repeated one.
    if (found == measureTable().end() || hasMeasure(chosen, found->measure)) return std::nullopt;
    chosen.push_back(found->measure);
  }
  // getline yields no last empty field, so "sad," would pass as "sad" without the second test.
  // Empty text leaves chosen empty, which is tested first, so back() is not called on an empty
  // string.
  if (chosen.empty() || text.back() == ',') return std::nullopt;
  // Sorts by enum value: "ssim,sad" becomes Sad, Ssim.
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

std::string measureNames(const std::vector<Measure>& measures) {
  std::string names;
  for (const Measure measure : measures) names += (names.empty() ? "" : ",") + std::string(measureName(measure));
  return names;
}

bool hasMeasure(const std::vector<Measure>& measured, Measure measure) {
  return std::find(measured.begin(), measured.end(), measure) != measured.end();
}

std::vector<std::string> measureColumns(Measure measure) { return infoOf(measure).columns; }

std::vector<std::string> measureColumns(const std::vector<Measure>& measures) {
  std::vector<std::string> columns;
  for (const Measure measure : measures)
    for (const std::string& column : measureColumns(measure)) columns.push_back(column);
  return columns;
}

std::string resultsHeader(const std::vector<Measure>& measures) {
  std::string header = kLeadingColumns;
  for (const std::string& column : measureColumns(measures)) header += "," + column;
  return header;
}

// The inverse of resultsHeader: matches the columns after the leading ones against each measure in
// turn.
std::optional<std::vector<Measure>> measuresOfHeader(const std::string& header) {
  // With the comma included, a header that has no measure columns is refused here.
  const std::string leading = std::string(kLeadingColumns) + ",";
  if (header.compare(0, leading.size(), leading) != 0) return std::nullopt;
  std::vector<std::string> columns;
  std::istringstream stream(header.substr(leading.size()));
  for (std::string column; std::getline(stream, column, ',');) columns.push_back(column);
  // Greedy by the fixed order: each measure's columns, whole, or not at all.
  std::vector<Measure> found;
  size_t at = 0;
  for (const Measure measure : allMeasures()) {
    const std::vector<std::string> own = measureColumns(measure);
    // The size test comes first so that equal does not read past the last column. A "butteraugli"
    // column without "butteraugli_3norm" does not match and stays unconsumed.
    if (at + own.size() <= columns.size() &&
        std::equal(own.begin(), own.end(), columns.begin() + static_cast<long>(at))) {
      found.push_back(measure);
      at += own.size();
    }
  }
  // Columns out of order are left over: with "ssim,sad" only Ssim matches, so at is 1 of 2.
  // Rebuilding the header also catches what getline drops, such as a comma at the end.
  if (found.empty() || at != columns.size() || resultsHeader(found) != header) return std::nullopt;
  return found;
}
