/*
 * Streams the result rows once and gathers each measured column in two ways: as a method by scale
 * table per input, and as running means over the inputs. Only the input being read is held open,
 * so the rows of one input must follow each other. The flush step closes it when the next one
 * starts, and once more after the last row.
 */
#include "report_data.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "measure_columns.h"
#include "results_csv.h"
#include "results_reader.h"
#include "results_digest.h"

namespace {

using Table = std::vector<std::vector<nlohmann::json>>;  // [method][scale]

nlohmann::json valueOf(const std::string& field) {
  // Without this test strtod would turn an empty field into 0, a real measurement.
  if (field.empty()) return nullptr;
  const double value = std::strtod(field.c_str(), nullptr);
  // JSON has no infinity, so it travels as a string.
  if (std::isinf(value)) return "inf";
  return value;
}

// Six significant digits: enough to read, and a small page.
nlohmann::json meanOf(const MeanOf& mean) {
  if (mean.empty()) return nullptr;
  if (mean.onlyInfinite()) return "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", mean.mean());
  return std::strtod(text, nullptr);
}

}  // namespace

nlohmann::json reportSeries(const std::string& resultsPath, const std::vector<std::string>& methods,
                            const std::vector<int>& scales) {
  ResultsReader reader(resultsPath, methods, scales);
  const std::vector<std::string> columns(reader.columns().begin() + kSadColumn, reader.columns().end());

  // A default json value is null, so a method and scale without a row stays null.
  const Table emptyTable(methods.size(), std::vector<nlohmann::json>(scales.size()));
  std::vector<std::vector<std::vector<MeanOf>>> means(
      columns.size(), std::vector<std::vector<MeanOf>>(methods.size(), std::vector<MeanOf>(scales.size())));
  nlohmann::json inputs = nlohmann::json::array();
  std::vector<Table> current;  // [column] of the input being read
  std::vector<std::vector<bool>> seen;
  std::string currentName;
  const auto flush = [&] {
    // An empty table list means that no input is open, as before the first row.
    if (current.empty()) return;
    nlohmann::json values;
    for (size_t c = 0; c < columns.size(); ++c) values[columns[c]] = current[c];
    inputs.push_back({{"name", currentName}, {"values", values}});
    current.clear();
  };
  while (reader.next()) {
    const std::vector<std::string>& fields = reader.fields();
    const size_t m = reader.method(), s = reader.scaleIndex();
    // A new input starts where the name changes or an item comes again.
    if (current.empty() || fields[kImageColumn] != currentName || seen[m][s]) {
      flush();
      currentName = fields[kImageColumn];
      current.assign(columns.size(), emptyTable);
      seen.assign(methods.size(), std::vector<bool>(scales.size(), false));
    }
    // If an input is listed twice in a row, the name does not change, but its first repeated
    // method and scale finds this flag set and opens a second entry.
    seen[m][s] = true;
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string& field = fields[kSadColumn + c];
      current[c][m][s] = valueOf(field);
      // Empty fields are left out of the mean instead of counting as zero.
      if (!field.empty()) means[c][m][s].add(std::strtod(field.c_str(), nullptr));
    }
  }
  flush();
  nlohmann::json all;
  for (size_t c = 0; c < columns.size(); ++c) {
    Table table = emptyTable;
    for (size_t m = 0; m < methods.size(); ++m)
      for (size_t s = 0; s < scales.size(); ++s) table[m][s] = meanOf(means[c][m][s]);
    all[columns[c]] = table;
  }
  return {{"columns", columns}, {"all", all}, {"inputs", inputs}};
}
