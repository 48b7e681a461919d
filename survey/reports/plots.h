// psnr.png, ssim.png, butteraugli.png and butteraugli_3norm.png (those
// measured): the mean against the scale, one line per method, drawn by
// gnuplot.
#pragma once

#include <string>

#include "results_digest.h"

// Writes the plots into `outDir`; throws std::runtime_error when gnuplot
// cannot be run or fails.
void writeQualityPlots(const ResultsDigest& digest, const std::string& outDir);
