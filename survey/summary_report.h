// summary.md: mean PSNR and SSIM per method in bands of scales, and how
// often Bresenham's round trip has the smaller total against each method.
#pragma once

#include <string>

#include "results_digest.h"

std::string summaryMarkdown(const ResultsDigest& digest);
