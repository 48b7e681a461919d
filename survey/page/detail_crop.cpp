/*
 * Slides a block over the grey image in half-block steps and keeps the one with the largest
 * standard deviation.
 */
#include "detail_crop.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

cv::Rect mostDetailedBlock(const cv::Mat& image, int side) {
  const int width = std::min(side, image.cols);
  const int height = std::min(side, image.rows);
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::Rect best(0, 0, width, height);
  double bestVariance = -1;
  // The step is at least 1, since a side of 1 would halve to 0 and never advance.
  for (int y = 0; y + height <= image.rows; y += std::max(1, height / 2)) {
    for (int x = 0; x + width <= image.cols; x += std::max(1, width / 2)) {
      const cv::Rect block(x, y, width, height);
      cv::Scalar mean, deviation;
      cv::meanStdDev(grey(block), mean, deviation);
      // On a tie the earlier block stays.
      if (deviation[0] > bestVariance) {
        bestVariance = deviation[0];
        best = block;
      }
    }
  }
  return best;
}
