// Where a picture has the most to lose: the block that both the contact
// sheet and the report's views show.
#pragma once

#include <opencv2/core.hpp>

// Of the blocks of `side` x `side` (clipped to the image) on a grid of half
// that step, the one whose grey levels vary most.
cv::Rect mostDetailedBlock(const cv::Mat& image, int side);
