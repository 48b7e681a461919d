// The files a finished survey derives from its results.csv: summary.md,
// psnr.png, ssim.png (and the other plots of what it measured),
// contact-sheet.png, and report.html with its views.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "manifest.h"

// On `jobs` threads; the report's views at `viewScales`, or by default at
// about ten of the surveyed scales. Throws std::runtime_error when a file
// cannot be written or a plot fails.
void writeSurveyReports(const std::string& outDir, const SurveyManifest& manifest,
                        const std::optional<std::vector<int>>& viewScales, int jobs,
                        const std::function<void(const std::string&)>& message);
