// summary.md: mean PSNR, SSIM and Butteraugli distances (those measured)
// per method in bands of scales, and how often Bresenham's round trip has
// the smaller total against each method.
#pragma once

#include <string>
#include <vector>

#include "results_digest.h"

std::string summaryMarkdown(const ResultsDigest& digest);

// The band tables' titles and decimal places, in the fixed order.
struct SummaryTable {
  const char* column;
  const char* title;
  int places;
};
const std::vector<SummaryTable>& summaryTables();

// One band table of the summary (a Markdown table), and the tally, for the
// report page.
std::string bandTableMarkdown(const ResultsDigest& digest, const std::string& column);
std::string tallyMarkdown(const ResultsDigest& digest);
