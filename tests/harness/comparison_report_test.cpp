/*
 * Tests the comparison report by writing it to disk and reading it back as bytes, along with the
 * verdict that ends each line. The stream from openReport goes to writeReportLine and finally to
 * closeReport, whose result says whether the writing succeeded. Failures come back through an
 * error string that the tests search for the path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comparison_report.h"
#include "temp_directory.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// GoogleTest builds a new fixture for each test, so no report carries over. path_ is initialised
// from directory_ and must stay declared after it.
class ComparisonReport : public ::testing::Test {
 protected:
  TempDirectory directory_;
  std::string path_ = (directory_.path() / "comparison.txt").string();
};

TEST(Verdict, NamesTheCloserRoundTrip) {
  EXPECT_STREQ(verdictFor(10, 11), "Bresenham");
  EXPECT_STREQ(verdictFor(11, 10), "CV");
  EXPECT_STREQ(verdictFor(0, 0), "Same");
}

TEST_F(ComparisonReport, WritesHeaderAndLinesByteForByte) {
  std::string error;
  std::FILE* report = openReport(path_, &error);
  ASSERT_NE(report, nullptr) << error;
  writeReportLine(report, 50, 812, 907);
  writeReportLine(report, 51, 11, 10);
  writeReportLine(report, 499, 0, 0);
  // A total above 2,147,483,647 would not fit a 32-bit int, so this line shows that the count
  // stays wide up to the printed text.
  writeReportLine(report, 7, 3'000'000'000LL, 2);
  ASSERT_TRUE(closeReport(report, path_, &error)) << error;
  EXPECT_EQ(readFile(path_),
            "The total difference between pixel values is given here:\n"
            "Scale: 50%\t Bresenham: 812\t CVResize: 907\tBresenham\n"
            "Scale: 51%\t Bresenham: 11\t CVResize: 10\tCV\n"
            "Scale: 499%\t Bresenham: 0\t CVResize: 0\tSame\n"
            "Scale: 7%\t Bresenham: 3000000000\t CVResize: 2\tCV\n");
}

TEST_F(ComparisonReport, EachLineReachesTheFileBeforeTheClose) {
  std::string error;
  std::FILE* report = openReport(path_, &error);
  ASSERT_NE(report, nullptr);
  writeReportLine(report, 1, 5, 6);
  // Read while the stream is still open: text left in the stdio buffer would be missing here.
  EXPECT_EQ(readFile(path_),
            "The total difference between pixel values is given here:\n"
            "Scale: 1%\t Bresenham: 5\t CVResize: 6\tBresenham\n");
  closeReport(report, path_, &error);
}

TEST_F(ComparisonReport, OpeningEmptiesAnEarlierReport) {
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // openReport runs.
  std::ofstream(path_) << "old content\nmore\n";
  std::string error;
  std::FILE* report = openReport(path_, &error);
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(closeReport(report, path_, &error));
  EXPECT_EQ(readFile(path_), kReportHeader);
}

TEST_F(ComparisonReport, ADirectoryInTheWayIsReportedWithItsName) {
  fs::create_directory(path_);
  std::string error;
  EXPECT_EQ(openReport(path_, &error), nullptr);
  EXPECT_NE(error.find("comparison.txt"), std::string::npos) << error;
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

TEST_F(ComparisonReport, AFullDiskFailsTheClose) {
  std::string error;
  // On Linux this device opens normally but fails writes with "no space left", so the error can
  // only surface after opening.
  std::FILE* report = openReport("/dev/full", &error);
  ASSERT_NE(report, nullptr) << error;
  for (int percent = 1; percent <= 499; ++percent) writeReportLine(report, percent, 1, 2);
  EXPECT_FALSE(closeReport(report, "/dev/full", &error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

}  // namespace
