// report.html: the survey to look at in a browser, offline. Charts of every
// measured column against the scale, the summary's tables and a viewer of
// the round trips in DIR/views, on one page that needs nothing but DIR:
// its style, script and data are inside it.
#pragma once

#include <string>
#include <vector>

#include "results_digest.h"
#include "views.h"

struct ReportPageContent {
  const ResultsDigest* digest;
  std::vector<InputViews> views;
  std::vector<int> viewScales;
};

// Reads DIR/results.csv once more for the charts. Throws
// std::runtime_error when it cannot be read or the page cannot be written.
void writeReportPage(const std::string& outDir, const ReportPageContent& content);
