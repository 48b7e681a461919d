// Which measures results.csv holds: chosen with --measures, always written
// in one fixed order whatever the order asked, so that any two surveys of
// the same measures have the same columns.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class Measure { Sad, Mae, MaxError, Psnr, Ssim, Butteraugli };

// The columns of today's results.csv: sad,mae,max_error,psnr,ssim.
const std::vector<Measure>& defaultMeasures();
// Every measure, in the fixed order.
const std::vector<Measure>& allMeasures();
const char* measureName(Measure measure);

// Comma-separated names, put in the fixed order; none for an unknown or
// repeated name or an empty list.
std::optional<std::vector<Measure>> parseMeasureList(const std::string& text);
std::string measureNames(const std::vector<Measure>& measures);  // comma-separated

bool hasMeasure(const std::vector<Measure>& measured, Measure measure);

// The columns a measure adds: butteraugli adds two.
std::vector<std::string> measureColumns(Measure measure);
std::vector<std::string> measureColumns(const std::vector<Measure>& measures);

// The header line of results.csv, without its line end.
std::string resultsHeader(const std::vector<Measure>& measures);
// The measures of a header line (without its line end); none when it is
// not a results header.
std::optional<std::vector<Measure>> measuresOfHeader(const std::string& header);
