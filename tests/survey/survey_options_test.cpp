/*
 * Feeds the survey's text options and pattern names to their parsers and checks both the values
 * parsed and the texts refused. Each parser returns an optional-like result, so a test checks that
 * it is set, or dereferences it directly where the text is known to be good. Parsed patterns are
 * also rendered, to check image size, type and pixels.
 */
#include <gtest/gtest.h>

#include "inputs.h"
#include "survey_options.h"

namespace {

struct ScaleListCase {
  const char* text;
  std::vector<int> scales;  // empty: refused
};

TEST(SurveyOptions, ScaleLists) {
  // Scales run from 1 to 499, and one bad item refuses the whole list: 1-500 yields nothing rather
  // than its first 499 values. Signs, spaces, fractions, reversed ranges and empty items are
  // refused too.
  const ScaleListCase cases[] = {
      {"25,50,75", {25, 50, 75}},
      {"1-3,99-101,250", {1, 2, 3, 99, 100, 101, 250}},
      {"5,1-3,2", {1, 2, 3, 5}},  // sorted, each once
      {"499", {499}},
      {"1-1", {1}},
      {"0", {}},
      {"500", {}},
      {"1-500", {}},
      {"3-1", {}},
      {"", {}},
      {"1,", {}},
      {",1", {}},
      {"1--3", {}},
      {"-3", {}},
      {"a", {}},
      {"1.5", {}},
      {"+5", {}},
      {" 5", {}},
      {"99999999999", {}},
  };
  for (const ScaleListCase& c : cases) {
    const auto parsed = parseScaleList(c.text);
    if (c.scales.empty()) {
      EXPECT_FALSE(parsed) << '"' << c.text << '"';
    } else {
      // Must stop on failure, because the next line dereferences the result.
      ASSERT_TRUE(parsed) << '"' << c.text << '"';
      EXPECT_EQ(*parsed, c.scales) << '"' << c.text << '"';
    }
  }
  EXPECT_EQ(parseScaleList("1-499")->size(), 499u);
}

TEST(SurveyOptions, MethodLists) {
  EXPECT_EQ(*parseMethodList("cv-area,bresenham"),
            (std::vector<Method>{Method::CvArea, Method::Bresenham}));
  // Repeats are refused, as checked below, so an equal count means that no method is missing from
  // this list.
  EXPECT_EQ(parseMethodList(
                "bresenham,cv-nearest,cv-nearest-exact,cv-linear,cv-linear-exact,cv-area,"
                "cv-cubic,cv-lanczos4,yuv-none,yuv-linear,yuv-bilinear,yuv-box")
                ->size(),
            allMethods().size());
  // Names match by exact case, and a space after a comma is not skipped.
  for (const char* bad : {"", "bicubic", "bresenham,", "bresenham,bresenham", "Bresenham",
                          "cv-nearest, cv-area"})
    EXPECT_FALSE(parseMethodList(bad)) << '"' << bad << '"';
  for (const Method method : allMethods()) EXPECT_EQ(methodNamed(methodName(method)), method);
}

TEST(SurveyOptions, Shards) {
  // The index counts from zero, so 2/3 is the last of three shards and 3/3 is out of range.
  const auto shard = parseShard("2/3");
  ASSERT_TRUE(shard);
  EXPECT_EQ(shard->index, 2);
  EXPECT_EQ(shard->count, 3);
  EXPECT_TRUE(parseShard("0/1"));
  for (const char* bad : {"3/3", "0/0", "1", "-1/3", "1/-3", "a/b", "1/3/4", "", "/3", "1/"})
    EXPECT_FALSE(parseShard(bad)) << '"' << bad << '"';
}

TEST(SurveyInputs, Patterns) {
  const auto zone = parsePattern("pattern:zoneplate:64x32");
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->name, "zoneplate");
  EXPECT_EQ(zone->width, 64);
  EXPECT_EQ(zone->height, 32);
  const cv::Mat image = renderPattern(*zone);
  EXPECT_EQ(image.size(), cv::Size(64, 32));
  EXPECT_EQ(image.type(), CV_8UC3);

  // Pixels are addressed as row, then column: (0, 1) is the black corner's right neighbour and
  // white, while (1, 1) lies diagonally and is black again.
  const cv::Mat checker = renderPattern(*parsePattern("pattern:checker:3x2"));
  EXPECT_EQ(checker.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(checker.at<cv::Vec3b>(0, 1), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(checker.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 0));

  for (const char* bad : {"pattern:zoneplate", "pattern:zoneplate:64", "pattern:zoneplate:0x5",
                          "pattern:zoneplate:64x", "pattern:plaid:8x8", "pattern:checker:8x8x8",
                          "pattern:checker:99999x2", "pattern:checker:-4x4"})
    EXPECT_FALSE(parsePattern(bad)) << bad;
}

}  // namespace
