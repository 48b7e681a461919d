// results.csv: one record per (input, method, scale), fields quoted only
// where they must be (RFC 4180), numbers with fixed decimal places.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "measure_columns.h"
#include "measures.h"

// The header of the default measures; resultsHeader() gives any other.
inline constexpr const char* kResultsHeader =
    "image,width,height,method,scale,scaled_width,scaled_height,sad,mae,max_error,psnr,ssim";

// The leading columns; the measures' columns follow from kSadColumn on.
enum ResultsColumn {
  kImageColumn, kWidthColumn, kHeightColumn, kMethodColumn, kScaleColumn,
  kScaledWidthColumn, kScaledHeightColumn, kSadColumn, kMaeColumn, kMaxErrorColumn,
  kPsnrColumn, kSsimColumn, kResultsColumns
};

struct ResultsRow {
  std::string image;
  cv::Size size;
  std::string method;
  int scale;
  cv::Size scaledSize;
  RoundTripMeasures measures;
};

// The record of one row, with its line end: the default measures, or those
// given.
std::string formatResultsRow(const ResultsRow& row);
std::string formatResultsRow(const ResultsRow& row, const std::vector<Measure>& measures);

// Reads the next record into `fields` and its exact text, line end included,
// into `text`; false at the end of the stream. A quoted field may hold
// commas, quotes and line ends.
bool readCsvRecord(std::istream& in, std::vector<std::string>& fields, std::string& text);
