// The files a finished survey leaves in DIR, as survey.json lists them: so
// that a later --resume can tell that they are all there, as written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "measure_columns.h"

// results.csv; with the reports (an unsharded run, a merge) also summary.md,
// the plots of what was measured, contact-sheet.png when one was made,
// report.html and every file in views/. Each with its size in bytes, by its
// path within `outDir`. Throws std::filesystem::filesystem_error when one
// that must be there is not.
std::map<std::string, long long> surveyFilesIn(const std::string& outDir, bool withReports,
                                               const std::vector<Measure>& measures);

// The first file of `files` that is missing from `outDir` or whose size
// differs, in words ("results.csv is missing", "summary.md is now 12 bytes,
// not 3,456"); empty when they are all as listed.
std::string surveyFilesDifference(const std::string& outDir,
                                  const std::map<std::string, long long>& files);
