/*
 * Checks how a list of measures becomes columns, how a header turns back into measures, and how a
 * row is printed for a chosen list. The list parser feeds all three tests, so its fixed order
 * shows in headers and rows whatever order was typed. Asking for butteraugli yields two columns,
 * which stand or fall together.
 */
#include <gtest/gtest.h>

#include "measure_columns.h"
#include "results_csv.h"

namespace {

TEST(MeasureColumns, ListsAreTakenInTheFixedOrder) {
  struct Case {
    const char* text;
    const char* columns;  // nullptr: refused
  };
  // The second butteraugli column cannot be asked for by name. Repeats, unknown names, empty
  // entries and other letter case refuse the whole list.
  const Case cases[] = {
      {"sad,mae,max_error,psnr,ssim", "sad,mae,max_error,psnr,ssim"},
      {"butteraugli,psnr", "psnr,butteraugli,butteraugli_3norm"},
      {"ssim,sad", "sad,ssim"},
      {"butteraugli", "butteraugli,butteraugli_3norm"},
      {"psnr,psnr", nullptr},
      {"psnr,vmaf", nullptr},
      {"butteraugli_3norm", nullptr},
      {"", nullptr},
      {"psnr,", nullptr},
      {",psnr", nullptr},
      {"PSNR", nullptr},
  };
  for (const Case& c : cases) {
    const auto measures = parseMeasureList(c.text);
    ASSERT_EQ(measures.has_value(), c.columns != nullptr) << c.text;
    if (!measures) continue;
    std::string columns;
    for (const std::string& column : measureColumns(*measures))
      columns += (columns.empty() ? "" : ",") + column;
    EXPECT_EQ(columns, c.columns) << c.text;
  }
}

TEST(MeasureColumns, HeadersReadBackToTheirMeasures) {
  EXPECT_EQ(resultsHeader(defaultMeasures()), kResultsHeader);
  EXPECT_EQ(measuresOfHeader(kResultsHeader), defaultMeasures());
  for (const char* list : {"psnr,butteraugli", "butteraugli", "sad", "mae,ssim,butteraugli"}) {
    const std::vector<Measure> measures = *parseMeasureList(list);
    EXPECT_EQ(measuresOfHeader(resultsHeader(measures)), measures) << list;
  }
  // Refused in turn: no measure, an empty name, wrong order, half of the butteraugli pair, a
  // repeat, an unknown name and missing leading columns.
  const std::string leading = "image,width,height,method,scale,scaled_width,scaled_height";
  for (const std::string& header :
       {leading, leading + ",", leading + ",psnr,sad", leading + ",butteraugli",
        leading + ",psnr,psnr", leading + ",vmaf", std::string("image,width,psnr")})
    EXPECT_FALSE(measuresOfHeader(header)) << header;
}

TEST(MeasureColumns, RowsHoldJustTheChosenColumns) {
  RoundTripMeasures measures{1234, 0.1234567, 17, 31.41592, 0.98765432, ButteraugliDistances{2.5, 1.25}};
  const ResultsRow row{"a.jpg", cv::Size(600, 400), "bresenham", 50, cv::Size(300, 200), measures};
  // PSNR comes first although it was listed second; 31.41592 prints with four decimals, the
  // distances with six.
  EXPECT_EQ(formatResultsRow(row, *parseMeasureList("butteraugli,psnr")),
            "a.jpg,600,400,bresenham,50,300,200,31.4159,2.500000,1.250000\n");
  ResultsRow small = row;
  // Without distances both columns stay but are empty, so the row still lines up with its header.
  small.measures.butteraugli.reset();
  EXPECT_EQ(formatResultsRow(small, *parseMeasureList("butteraugli,sad")),
            "a.jpg,600,400,bresenham,50,300,200,1234,,\n");
}

}  // namespace
