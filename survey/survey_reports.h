// The files a finished survey derives from its results.csv: summary.md,
// psnr.png, ssim.png and contact-sheet.png.
#pragma once

#include <functional>
#include <string>

#include "manifest.h"

// On `jobs` threads. Throws std::runtime_error when a file cannot be
// written or a plot fails.
void writeSurveyReports(const std::string& outDir, const SurveyManifest& manifest, int jobs,
                        const std::function<void(const std::string&)>& message);
