// What the program does with the files it may be given as its input: those
// that cannot be decoded give an empty image (never an exception), and
// those that decode, whatever their format, colour model or depth, give an
// 8-bit three-channel image on which a whole sweep writes a full report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "comparison_report.h"
#include "input_image.h"
#include "sweep.h"
#include "temp_directory.h"

namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class InputImage : public ::testing::Test {
 protected:

  static cv::Mat smallPhoto() {
    cv::Mat photo = cv::imread(std::string(SAMPLE_DATA_DIR) + "/chelsea.jpg");
    cv::resize(photo, photo, cv::Size(45, 30), 0, 0, cv::INTER_AREA);
    return photo;
  }

  // A whole sweep without windows; returns the report's line count.
  int sweepLines(const cv::Mat& loaded) {
    const fs::path reportPath = directory_.path() / "comparison.txt";
    std::string error;
    std::FILE* report = openReport(reportPath.string(), &error);
    EXPECT_NE(report, nullptr) << error;
    SweepImages images = createSweepImages(loaded);
    runSweep(loaded, images, report, [](const cv::Mat&, const cv::Mat&, const cv::Mat&,
                                const SweepProgress&) { return -1; });
    EXPECT_TRUE(closeReport(report, reportPath.string(), &error)) << error;
    std::ifstream in(reportPath);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  TempDirectory directory_;
  fs::path input_ = directory_.path() / "mexico.jpg";
};

TEST_F(InputImage, FilesThatCannotBeDecodedGiveNoImage) {
  const std::string jpeg = readBytes(std::string(SAMPLE_DATA_DIR) + "/coffee.jpg");
  const std::pair<const char*, std::function<void()>> inputs[] = {
      {"missing", [] {}},
      {"empty", [&] { writeBytes(input_, ""); }},
      {"text", [&] { writeBytes(input_, "not an image at all\n"); }},
      {"JPEG cut inside its header", [&] { writeBytes(input_, jpeg.substr(0, 120)); }},
      {"directory", [&] { fs::create_directory(input_); }},
      {"dangling link", [&] { fs::create_symlink(directory_.path() / "nowhere.jpg", input_); }},
      // OpenCV throws rather than return an empty image for this one.
      {"header claiming 10^10 pixels", [&] { writeBytes(input_, "P6\n100000 100000\n255\n\x01\x02"); }},
  };
  for (const auto& [name, make] : inputs) {
    fs::remove_all(input_);
    make();
    cv::Mat loaded;
    EXPECT_NO_THROW(loaded = loadInputImage(input_.string())) << name;
    EXPECT_TRUE(loaded.empty()) << name;
  }
}

TEST_F(InputImage, FilesThatDecodeGiveAColourImageAndAFullReport) {
  const cv::Mat photo = smallPhoto();
  cv::Mat grey, deep, withAlpha;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  photo.convertTo(deep, CV_16UC3, 257.0);
  cv::cvtColor(photo, withAlpha, cv::COLOR_BGR2BGRA);
  const std::string jpeg = readBytes(std::string(SAMPLE_DATA_DIR) + "/chelsea.jpg");
  const std::string fixtures = FIXTURE_DIR;

  struct DecodableCase {
    const char* name;
    std::function<void()> make;
    cv::Size expectedSize;
  };
  const DecodableCase inputs[] = {
      {"PNG named .jpg", [&] { cv::imwrite(input_.string() + ".png", photo); }, photo.size()},
      {"grey-scale", [&] { cv::imwrite(input_.string() + ".png", grey); }, photo.size()},
      {"16-bit PNG", [&] { cv::imwrite(input_.string() + ".png", deep); }, photo.size()},
      {"alpha channel", [&] { cv::imwrite(input_.string() + ".png", withAlpha); }, photo.size()},
      {"CMYK JPEG", [&] { fs::copy_file(fixtures + "/cmyk.jpg", input_.string() + ".png"); },
       cv::Size(64, 43)},
      // Orientation 6 (rotate 90 degrees clockwise) turns 60 x 40 upright.
      {"EXIF orientation", [&] { fs::copy_file(fixtures + "/exif-right-top.jpg", input_.string() + ".png"); },
       cv::Size(40, 60)},
      // OpenCV decodes what is there of a JPEG cut short in its data.
      {"JPEG cut short", [&] { writeBytes(input_.string() + ".png", jpeg.substr(0, jpeg.size() * 2 / 3)); },
       cv::Size(451, 300)},
  };
  for (const DecodableCase& c : inputs) {
    SCOPED_TRACE(c.name);
    fs::remove_all(input_);
    fs::remove(input_.string() + ".png");
    c.make();
    fs::rename(input_.string() + ".png", input_);
    const cv::Mat loaded = loadInputImage(input_.string());
    ASSERT_EQ(loaded.type(), CV_8UC3);
    EXPECT_EQ(loaded.size(), c.expectedSize);
    EXPECT_EQ(sweepLines(loaded), 500);
  }
}

}  // namespace
