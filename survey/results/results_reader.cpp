/*
 * Opens a results file, learns its columns from the header, then hands out one checked record at a
 * time. The record accessors speak of what next() last read, so they are of use only after it has
 * returned true.
 */
#include "results_reader.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "results_csv.h"

// The methods and scales are kept by reference, so the caller's vectors must outlive the reader.
ResultsReader::ResultsReader(const std::string& path, const std::vector<std::string>& methods,
                             const std::vector<int>& scales)
    : path_(path), methods_(methods), scales_(scales), in_(path, std::ios::binary) {
  if (!in_) throw std::runtime_error("cannot read " + path);
  if (!readCsvRecord(in_, columns_, text_)) throw std::runtime_error(path + " is empty");
  // A header without its line feed may be cut short, so it is refused before it is parsed.
  const std::optional<std::vector<Measure>> measured =
      text_.empty() || text_.back() != '\n' ? std::nullopt
                                             : measuresOfHeader(text_.substr(0, text_.size() - 1));
  if (!measured) throw std::runtime_error(path + " does not start with the results header");
  measures_ = *measured;
}

int ResultsReader::columnNamed(const std::string& name) const {
  const auto found = std::find(columns_.begin(), columns_.end(), name);
  return found == columns_.end() ? -1 : static_cast<int>(found - columns_.begin());
}

bool ResultsReader::next() {
  if (!readCsvRecord(in_, fields_, text_)) return false;
  if (fields_.size() != columns_.size())
    throw std::runtime_error(path_ + " holds a malformed record: " + text_);
  const auto method = std::find(methods_.begin(), methods_.end(), fields_[kMethodColumn]);
  scale_ = std::atoi(fields_[kScaleColumn].c_str());
  // The search lands on the first scale not below the record's: with 10, 25 and 50, a 30 finds 50
  // and is refused.
  const auto scaleAt = std::lower_bound(scales_.begin(), scales_.end(), scale_);
  if (method == methods_.end() || scaleAt == scales_.end() || *scaleAt != scale_)
    throw std::runtime_error(path_ + " holds a record outside the survey: " + text_);
  method_ = static_cast<size_t>(method - methods_.begin());
  scaleIndex_ = static_cast<size_t>(scaleAt - scales_.begin());
  return true;
}
