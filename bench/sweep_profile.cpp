// Runs a whole sweep of an image through the sweep function with a display
// step that shows nothing and does not wait, and prints the time spent in
// each stage:
//   sweep_profile [IMAGE]   (default: the sample photograph)
#include <cstdio>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "comparison_report.h"
#include "sweep.h"

int main(int argc, char** argv) {
  // OpenCV on one thread, like the Bresenham scaler, so that the two stages
  // compare like with like.
  cv::setNumThreads(1);
  const char* path = argc > 1 ? argv[1] : SAMPLE_PHOTO;
  const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
  if (image.empty()) {
    std::fprintf(stderr, "sweep_profile: cannot load %s\n", path);
    return 1;
  }
  std::string error;
  std::FILE* report = openReport("/dev/null", &error);
  if (report == nullptr) {
    std::fprintf(stderr, "sweep_profile: %s\n", error.c_str());
    return 1;
  }
  StageTotals totals{};
  const int64 start = cv::getTickCount();
  SweepImages images = createSweepImages(image);
  runSweep(image, images, report,
           [](const cv::Mat&, const cv::Mat&, const cv::Mat&, const SweepProgress&) { return -1; },
           &totals);
  const double wall = static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency();
  closeReport(report, "/dev/null", &error);

  std::printf("Sweep of %s (%d x %d), %d OpenCV thread(s)\n", path, image.cols, image.rows,
              cv::getNumThreads());
  double computing = 0;
  for (int stage = 0; stage < static_cast<int>(Stage::kCount); ++stage) {
    std::printf("  %-22s %8.3f s\n", kStageNames[stage], totals[stage]);
    computing += totals[stage];
  }
  std::printf("  %-22s %8.3f s (wall %.3f s)\n", "total", computing, wall);
  std::printf("  against 499 key waits of 10 ms (4.990 s): %.2fx\n", computing / 4.99);
  return 0;
}
