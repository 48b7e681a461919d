// Whole sweeps through the sweep function, without windows, on small real
// photographs of awkward sizes. Every report line is checked against totals
// computed here with cv::norm, and the round trips against OpenCV's resize
// and the scaler's closed form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "comparison_report.h"
#include "scaled_size.h"
#include "scaler_oracle.h"
#include "sweep.h"
#include "temp_directory.h"

namespace {


struct ImageCase {
  const char* photo;
  int width, height;
  int oracleEvery;  // check the Bresenham round trip at every n-th percentage
};

std::ostream& operator<<(std::ostream& out, const ImageCase& c) {
  return out << c.photo << " " << c.width << "x" << c.height;
}

// The resize goes straight to the case's width and height without keeping the photo's aspect,
// since the tests need exact awkward sizes rather than a faithful picture.
cv::Mat samplePhoto(const ImageCase& c) {
  const cv::Mat photo =
      cv::imread(std::string(SAMPLE_DATA_DIR) + "/" + c.photo, cv::IMREAD_COLOR);
  EXPECT_FALSE(photo.empty()) << c.photo;
  cv::Mat resized;
  cv::resize(photo, resized, cv::Size(c.width, c.height), 0, 0, cv::INTER_AREA);
  return resized;
}

// The first resize goes to the scaled size and the second back to the loaded size, so the result
// can be compared pixel by pixel with `loaded`. Above 100 percent the image called `small` is the
// larger one.
cv::Mat expectedNearest(const cv::Mat& loaded, cv::Size scaled) {
  cv::Mat small, back;
  cv::resize(loaded, small, scaled, 0, 0, cv::INTER_NEAREST);
  cv::resize(small, back, loaded.size(), 0, 0, cv::INTER_NEAREST);
  return back;
}

// The closed form works on single planes, so the channels are split, taken through the round trip
// one at a time and merged again in the same order.
cv::Mat expectedBresenham(const cv::Mat& loaded, cv::Size scaled) {
  std::vector<cv::Mat> channels;
  cv::split(loaded, channels);
  for (cv::Mat& channel : channels) {
    // `cv::split` gives freshly allocated planes without row padding, so `datastart` to `dataend`
    // is exactly cols x rows samples. A view into a larger image would bring in foreign bytes
    // here.
    const Samples full(channel.datastart, channel.dataend);
    const Samples small =
        oraclePlane(full, loaded.cols, loaded.rows, scaled.width, scaled.height, 0.5f);
    const Samples back =
        oraclePlane(small, scaled.width, scaled.height, loaded.cols, loaded.rows, 0.5f);
    // The `Mat` constructor only wraps the memory of `back`, which dies at the end of this
    // iteration, so `clone` must copy it before that. The cast is needed because the constructor
    // takes a non-const pointer; nothing is written through it.
    channel = cv::Mat(loaded.size(), CV_8UC1, const_cast<uint8_t*>(back.data())).clone();
  }
  cv::Mat merged;
  cv::merge(channels, merged);
  return merged;
}

// `cv::norm` sums over the channels too and returns a double. The sum of byte differences is a
// whole number far below 2^53, so the cast loses nothing: a 301 x 101 colour image gives at most
// 301 * 101 * 3 * 255 = 23,256,765.
int64_t l1(const cv::Mat& a, const cv::Mat& b) {
  return static_cast<int64_t>(cv::norm(a, b, cv::NORM_L1));
}

// The smaller total wins and equal totals give "Same". Totals of 10 and 12 at 50 percent end in
// "Bresenham", 12 and 10 in "CV". Tabs and spaces count, because the lines are compared as whole
// strings.
std::string expectedLine(int percent, int64_t bresenham, int64_t nearest) {
  const char* verdict = bresenham < nearest ? "Bresenham" : bresenham > nearest ? "CV" : "Same";
  return "Scale: " + std::to_string(percent) + "%\t Bresenham: " + std::to_string(bresenham) +
         "\t CVResize: " + std::to_string(nearest) + "\t" + verdict;
}

// A file that cannot be opened gives an empty list, which then fails the callers' comparisons.
// Line ends are stripped.
std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the sweep against a report in a temporary directory and checks, at each display step, what
// the sweep hands over. The tests add their own checks through `inspect` and read the report back
// from `path_` afterwards.
class Sweep : public ::testing::Test {
 protected:

  // Runs a sweep whose display step hands each percentage to `inspect`,
  // which returns the key code to "press".
  SweepOutcome sweep(const cv::Mat& loaded,
                     const std::function<int(int, const cv::Mat&, const cv::Mat&)>& inspect) {
    std::string error;
    std::FILE* report = openReport(path_, &error);
    EXPECT_NE(report, nullptr) << error;
    int percent = 0;
    SweepImages images = createSweepImages(loaded);
    const SweepOutcome outcome =
        runSweep(loaded, images, report, [&](const cv::Mat& shown, const cv::Mat& nearest,
                                     const cv::Mat& bresenham, const SweepProgress& progress) {
          // Comparing the data pointers shows that the display step gets the loaded image itself,
          // not a copy.
          EXPECT_EQ(shown.data, loaded.data);
          // `percent` counts the calls from 1, so a skipped, repeated or reordered percentage
          // fails here.
          EXPECT_EQ(progress.percent, ++percent);
          EXPECT_EQ(progress.bresenhamTotal, l1(loaded, bresenham));
          EXPECT_EQ(progress.nearestTotal, l1(loaded, nearest));
          return inspect(percent, nearest, bresenham);
        });
    // The report has to be closed before returning, because callers read the file at once and
    // buffered lines might otherwise be absent from it.
    EXPECT_TRUE(closeReport(report, path_, &error)) << error;
    return outcome;
  }

  TempDirectory directory_;
  // Uses `directory_`, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string path_ = (directory_.path() / "comparison.txt").string();
};

class WholeSweep : public Sweep, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(WholeSweep, EveryLineHoldsTheTotalsOfBothRoundTrips) {
  const cv::Mat loaded = samplePhoto(GetParam());
  // Starts with the heading; the display step below appends one line per percentage.
  std::vector<std::string> expected = {
      "The total difference between pixel values is given here:"};
  const SweepOutcome outcome =
      sweep(loaded, [&](int percent, const cv::Mat& nearest, const cv::Mat& bresenham) {
        const ScaledSize s = scaledSizeFor(loaded.cols, loaded.rows, percent);
        const cv::Size scaled(s.width, s.height);
        EXPECT_EQ(cv::norm(nearest, expectedNearest(loaded, scaled), cv::NORM_INF), 0)
            << percent;
        // With `oracleEvery` 50 this holds at 50, 100 and so on to 450, plus both ends: 11
        // percentages instead of 499, which spares the larger images most of the slower check.
        if (percent % GetParam().oracleEvery == 0 || percent == 1 || percent == 499) {
          EXPECT_EQ(cv::norm(bresenham, expectedBresenham(loaded, scaled), cv::NORM_INF), 0)
              << percent;
        }
        // The totals come from the images the sweep showed, so the report must agree with what was
        // displayed, even at percentages the oracle skips.
        expected.push_back(expectedLine(percent, l1(loaded, bresenham), l1(loaded, nearest)));
        return -1;
      });
  EXPECT_EQ(outcome.lastPercent, 499);
  EXPECT_FALSE(outcome.endedByKey);
  // One heading and 499 percentages. A sweep that stopped early would otherwise shorten both lists
  // alike and still match.
  ASSERT_EQ(expected.size(), 500u);
  EXPECT_EQ(readLines(path_), expected);
}

INSTANTIATE_TEST_SUITE_P(
    OddSizes, WholeSweep,
    ::testing::Values(ImageCase{"chelsea.jpg", 1, 1, 1},       // scaled sizes raised from 0
                      ImageCase{"chelsea.jpg", 2, 2, 1},
                      ImageCase{"chelsea.jpg", 3, 1, 1},
                      ImageCase{"chelsea.jpg", 1, 3, 1},
                      ImageCase{"chelsea.jpg", 7, 5, 1},
                      ImageCase{"coffee.jpg", 44, 9, 1},       // widths of every remainder mod 4
                      ImageCase{"chelsea.jpg", 61, 43, 1},
                      ImageCase{"coffee.jpg", 38, 27, 1},
                      ImageCase{"chelsea.jpg", 43, 11, 1},
                      ImageCase{"coffee.jpg", 299, 99, 50},    // the largest with zero sizes
                      ImageCase{"chelsea.jpg", 301, 101, 50}),  // the smallest without
    [](const auto& info) {
      // The photo is not part of the test name, so two cases of the same size would clash even
      // with different photos.
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// Only the low 8 bits of the key code count; the line of the percentage at
// which ESC comes is already in the report.
TEST_F(Sweep, EscapeEndsTheSweepAfterThatPercentage) {
  const cv::Mat loaded = samplePhoto({"chelsea.jpg", 45, 30, 1});
  // 27 is ESC. 27 | 0x100000 is 1048603, whose low byte is again 27, so it must stop the sweep as
  // well. At 499 the key comes at the last percentage and must still be reported as the reason for
  // ending.
  for (const auto& [stopAt, key] : {std::pair{1, 27}, std::pair{137, 27 | 0x100000},
                                    std::pair{499, 27}}) {
    const SweepOutcome outcome = sweep(loaded, [&](int percent, const cv::Mat&, const cv::Mat&) {
      if (percent == stopAt) return key;
      return percent % 2 ? 'a' : -1;  // other keys and no key go on
    });
    EXPECT_EQ(outcome.lastPercent, stopAt);
    EXPECT_TRUE(outcome.endedByKey);
    const std::vector<std::string> lines = readLines(path_);
    // One heading and `stopAt` lines: 2, 138 and 500. The three sweeps share one path, so this
    // also shows that opening the report replaces the previous contents.
    ASSERT_EQ(lines.size(), static_cast<size_t>(stopAt) + 1);
    // `rfind` from position 0 can match only at the start of the line, and the "%" keeps 1 from
    // matching 137.
    EXPECT_EQ(lines.back().rfind("Scale: " + std::to_string(stopAt) + "%\t", 0), 0u);
  }
}

}  // namespace
