// Loading the input photograph.
#pragma once

#include <string>

#include <opencv2/core.hpp>

// The image at `path` decoded as 8-bit, three-channel colour (grey-scale,
// alpha, 16-bit and CMYK inputs are converted; EXIF orientation is
// applied), or an empty image when it cannot be decoded, whatever the
// cause: OpenCV returns nothing for most bad files but throws for some, such
// as a header that claims more pixels than it will decode.
cv::Mat loadInputImage(const std::string& path);
