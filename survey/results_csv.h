// results.csv: one record per (input, method, scale), fields quoted only
// where they must be (RFC 4180), numbers with fixed decimal places.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "measures.h"

inline constexpr const char* kResultsHeader =
    "image,width,height,method,scale,scaled_width,scaled_height,sad,mae,max_error,psnr,ssim";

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

// The record of one row, with its line end.
std::string formatResultsRow(const ResultsRow& row);

// Reads the next record into `fields` and its exact text, line end included,
// into `text`; false at the end of the stream. A quoted field may hold
// commas, quotes and line ends.
bool readCsvRecord(std::istream& in, std::vector<std::string>& fields, std::string& text);
