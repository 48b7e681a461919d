/*
 * Folds OpenCV's two ways of failing into one empty image.
 */
#include "input_image.h"

#include <opencv2/imgcodecs.hpp>

cv::Mat loadInputImage(const std::string& path) {
  try {
    return cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
}
