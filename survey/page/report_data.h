// The figures report.html draws its charts from, gathered in one streaming
// pass over results.csv: every measured column of every row, by input,
// method and scale, and their means over the inputs.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// {"columns": [...], "all": {COLUMN: [[value per scale] per method]},
//  "inputs": [{"name": ..., "values": {COLUMN: [[...] per method]}}]}.
// A value is a number, "inf", or null where there is no row or the measure
// does not apply; a mean leaves infinite values out, as summary.md does.
// Throws std::runtime_error when the file cannot be read or is malformed.
nlohmann::json reportSeries(const std::string& resultsPath, const std::vector<std::string>& methods,
                            const std::vector<int>& scales);
