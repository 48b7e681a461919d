// A finished survey's results.csv, read record by record: the header tells
// the measured columns, and each record must be of the survey's methods
// and scales.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "measure_columns.h"

class ResultsReader {
 public:
  // `scales` ascending. Throws std::runtime_error when the file cannot be
  // read or does not start with a results header.
  ResultsReader(const std::string& path, const std::vector<std::string>& methods,
                const std::vector<int>& scales);

  const std::vector<std::string>& columns() const { return columns_; }
  const std::vector<Measure>& measures() const { return measures_; }
  // The index of a column, or -1.
  int columnNamed(const std::string& name) const;

  // Moves to the next record; false at the end. Throws std::runtime_error
  // for a malformed record or one outside the survey.
  bool next();
  const std::vector<std::string>& fields() const { return fields_; }
  const std::string& text() const { return text_; }
  size_t method() const { return method_; }     // index in the survey's methods
  size_t scaleIndex() const { return scaleIndex_; }
  int scale() const { return scale_; }

 private:
  std::string path_;
  const std::vector<std::string>& methods_;
  const std::vector<int>& scales_;
  std::ifstream in_;
  std::vector<std::string> columns_;
  std::vector<Measure> measures_;
  std::vector<std::string> fields_;
  std::string text_;
  size_t method_ = 0;
  size_t scaleIndex_ = 0;
  int scale_ = 0;
};
