/*
 * Formats a sample row, varied by image name or measures, and compares it with exact CSV text. The
 * round trip then joins several formatted rows into one stream and reads them back record by
 * record, testing writer and reader against each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "results_csv.h"

namespace {

ResultsRow sampleRow(const std::string& image) {
  RoundTripMeasures measures{1234, 0.1234567, 17, 31.41592, 0.98765432, {}};
  return {image, cv::Size(600, 400), "bresenham", 50, cv::Size(300, 200), measures};
}

TEST(ResultsCsv, FormatsFixedPlaces) {
  EXPECT_EQ(formatResultsRow(sampleRow("a.jpg")),
            "a.jpg,600,400,bresenham,50,300,200,1234,0.123457,17,31.4159,0.987654\n");
  ResultsRow exact = sampleRow("a.jpg");
  // An infinite fourth measure is written as inf, not refused.
  exact.measures = {0, 0, 0, INFINITY, 1.0, {}};
  EXPECT_EQ(formatResultsRow(exact), "a.jpg,600,400,bresenham,50,300,200,0,0.000000,0,inf,1.000000\n");
  // An absent value leaves its field empty but keeps the comma before it, so the column count
  // holds.
  exact.measures.ssim.reset();
  EXPECT_EQ(formatResultsRow(exact), "a.jpg,600,400,bresenham,50,300,200,0,0.000000,0,inf,\n");
}

// Names with commas, quotes and line ends are quoted, and read back whole.
TEST(ResultsCsv, QuotedNamesRoundTrip) {
  const std::string names[] = {"plain.jpg", "with,comma.jpg", "with \"quotes\".png",
                               "line\nend.jpg", "", "trailing\""};
  std::string file;
  for (const std::string& name : names) file += formatResultsRow(sampleRow(name));
  std::istringstream in(file);
  std::vector<std::string> fields;
  std::string text, rebuilt;
  for (const std::string& name : names) {
    ASSERT_TRUE(readCsvRecord(in, fields, text));
    // Stops here on a wrong count, since the indexing below needs every column.
    ASSERT_EQ(fields.size(), static_cast<size_t>(kResultsColumns)) << text;
    EXPECT_EQ(fields[kImageColumn], name);
    EXPECT_EQ(fields[kSsimColumn], "0.987654");
    // text must hold the raw record, quotes and line end included, for the pieces to add up to the
    // file.
    rebuilt += text;
  }
  EXPECT_FALSE(readCsvRecord(in, fields, text));
  EXPECT_EQ(rebuilt, file);
}

}  // namespace
