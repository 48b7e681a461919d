#include <gtest/gtest.h>

#include "round_trips.h"

namespace {

// The storage behind each scaled image must hold all of it, beyond 2 GiB
// too (a 5400 x 5400 photograph at 499 % is 26,944 x 26,946 x 3 bytes). The
// buffers are only allocated here, never touched.
TEST(ScaledImageStorage, HoldsEveryScaledImageWhole) {
  const cv::Size largest(26944, 26946);
  ScaledImageStorage storage{largest, {}};
  for (const cv::Size size : {cv::Size(4, 1), cv::Size(640, 480), cv::Size(20000, 20000), largest}) {
    for (const int type : {CV_8UC1, CV_8UC3}) {
      const cv::Mat image = scaledImageIn(storage, type == CV_8UC1 ? 0 : 3, size, type);
      const cv::Mat& buffer = storage.buffers[type == CV_8UC1 ? 0 : 3];
      ASSERT_EQ(image.size(), size);
      ASSERT_TRUE(isPacked(image));
      EXPECT_EQ(image.data, buffer.data);
      EXPECT_GE(buffer.total(), image.total() * image.elemSize()) << size << " type " << type;
    }
  }
  EXPECT_LE(storage.buffers[3].total(), static_cast<size_t>(largest.area()) * 3 + (1 << 16));
}

}  // namespace
