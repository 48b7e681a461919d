// What the summary and the plots need from results.csv, gathered in one
// streaming pass: mean PSNR, SSIM and Butteraugli distances (those
// measured) per method at each scale and in bands of scales, and how
// Bresenham's totals (or, without sad, its first measure) compare with each
// other method's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "measure_columns.h"

// A mean that keeps infinite values (the PSNR of an exact round trip)
// apart: they are counted, and the mean is of the finite values.
struct MeanOf {
  double sum = 0;
  long long finite = 0;
  long long infinite = 0;
  void add(double value);
  bool empty() const { return finite + infinite == 0; }
  bool onlyInfinite() const { return finite == 0 && infinite > 0; }
  double mean() const;  // of the finite values; infinity when there are none
};

struct QualityMeans {
  MeanOf psnr;
  MeanOf ssim;
  MeanOf butteraugli;
  MeanOf butteraugli3norm;
};

// The columns that have means, in the fixed order.
struct MeanColumn {
  Measure measure;
  const char* column;
  MeanOf QualityMeans::*mean;
};
const std::vector<MeanColumn>& meanColumns();

struct ScaleBand {
  int first;
  int last;
};
inline constexpr std::array<ScaleBand, 7> kScaleBands{
    {{1, 9}, {10, 24}, {25, 49}, {50, 99}, {100, 100}, {101, 199}, {200, 499}}};

struct BresenhamTally {
  long long smaller = 0;  // Bresenham's figure smaller than the method's
  long long equal = 0;
  long long larger = 0;
};

struct ResultsDigest {
  std::vector<std::string> methods;
  std::vector<int> scales;
  std::vector<Measure> measures;                         // from the header
  std::string tallyColumn;                               // "sad", or the first measured
  long long inputs = 0;                                  // distinct runs of image rows
  std::vector<std::vector<QualityMeans>> byScale;        // [method][scale index]
  std::vector<std::array<QualityMeans, 7>> byBand;       // [method][band]
  std::vector<BresenhamTally> againstBresenham;          // [method]; empty without bresenham
};

// Throws std::runtime_error when the file cannot be read or is malformed.
ResultsDigest digestResults(const std::string& resultsPath, const std::vector<std::string>& methods,
                            const std::vector<int>& scales);
