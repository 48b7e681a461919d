// psnr.png and ssim.png: mean PSNR and SSIM against the scale, one line per
// method, drawn by gnuplot.
#pragma once

#include <string>

#include "results_digest.h"

// Writes both plots into `outDir`; throws std::runtime_error when gnuplot
// cannot be run or fails.
void writeQualityPlots(const ResultsDigest& digest, const std::string& outDir);
