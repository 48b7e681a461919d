/*
 * Turns a results CSV into the JSON that holds, for each measured column, a table of values per
 * input and one of means over the inputs. The records are read in a single pass: the header gives
 * the columns, and each record's values go both into the current input's tables and into the
 * running means. An input's tables are held only until the next input begins, so the records of
 * one input have to stand together in the file.
 */
#include "report_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "measure_columns.h"
#include "results_csv.h"
#include "results_digest.h"

namespace {

using Table = std::vector<std::vector<nlohmann::json>>;  // [method][scale]

// JSON has no number for infinity, so it travels as the string "inf"; null stands for a field left
// empty.
nlohmann::json valueOf(const std::string& field) {
  if (field.empty()) return nullptr;
  const double value = std::strtod(field.c_str(), nullptr);
  if (std::isinf(value)) return "inf";
  return value;
}

// Six significant digits: enough to read, and a small page.
nlohmann::json meanOf(const MeanOf& mean) {
  if (mean.empty()) return nullptr;
  if (mean.onlyInfinite()) return "inf";
  // Rounding goes through text and back to a number: 37.123456 becomes "37.1235", then 37.1235.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", mean.mean());
  return std::strtod(text, nullptr);
}

int indexIn(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

}  // namespace

nlohmann::json reportSeries(const std::string& resultsPath, const std::vector<std::string>& methods,
                            const std::vector<int>& scales) {
  std::ifstream in(resultsPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + resultsPath);
  std::vector<std::string> fields;
  std::string text;
  if (!readCsvRecord(in, fields, text) || text.empty() ||
      !measuresOfHeader(text.substr(0, text.size() - 1)))
    throw std::runtime_error(resultsPath + " does not start with the results header");
  // A copy, because the loop below reads every record into the same `fields`.
  const std::vector<std::string> header = fields;
  const std::vector<std::string> columns(header.begin() + kSadColumn, header.end());

  // A default json value is null, so a method and scale without a record stay null in the output.
  const Table emptyTable(methods.size(), std::vector<nlohmann::json>(scales.size()));
  std::vector<std::vector<std::vector<MeanOf>>> means(
      columns.size(), std::vector<std::vector<MeanOf>>(methods.size(), std::vector<MeanOf>(scales.size())));
  nlohmann::json inputs = nlohmann::json::array();
  std::vector<Table> current;  // [column] of the input being read
  std::vector<std::vector<bool>> seen;
  std::string currentName;
  // Runs at each change of input and once more after the loop, for the last input; before the
  // first record there is nothing to store.
  const auto flush = [&] {
    if (current.empty()) return;
    nlohmann::json values;
    for (size_t c = 0; c < columns.size(); ++c) values[columns[c]] = current[c];
    inputs.push_back({{"name", currentName}, {"values", values}});
    current.clear();
  };
  while (readCsvRecord(in, fields, text)) {
    if (fields.size() != header.size())
      throw std::runtime_error(resultsPath + " holds a malformed record: " + text);
    const int method = indexIn(methods, fields[kMethodColumn]);
    const int scale = std::atoi(fields[kScaleColumn].c_str());
    // The binary search needs `scales` in ascending order. It finds the first scale not below the
    // record's, so with 33 and 50 surveyed a 35 lands on 50, and the comparison with *scaleAt
    // turns it away.
    const auto scaleAt = std::lower_bound(scales.begin(), scales.end(), scale);
    if (method < 0 || scaleAt == scales.end() || *scaleAt != scale)
      throw std::runtime_error(resultsPath + " holds a record outside the survey: " + text);
    const size_t m = static_cast<size_t>(method), s = static_cast<size_t>(scaleAt - scales.begin());
    // A new input starts where the name changes or an item comes again.
    if (current.empty() || fields[kImageColumn] != currentName || seen[m][s]) {
      flush();
      currentName = fields[kImageColumn];
      current.assign(columns.size(), emptyTable);
      seen.assign(methods.size(), std::vector<bool>(scales.size(), false));
    }
    seen[m][s] = true;
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string& field = fields[kSadColumn + c];
      current[c][m][s] = valueOf(field);
      // Empty fields stay out of the mean instead of counting as 0.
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
