/*
 * Turns the inputs a user names into a flat list and each of its entries into an image. Expansion
 * replaces folders by their image files and leaves patterns and plain names alone, without opening
 * any image. Loading then takes one entry at a time: a well-formed pattern is drawn, a folder
 * gives an empty image, and the rest goes to the image reader.
 */
#include "inputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "input_image.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPatternPrefix = "pattern:";
// At the largest size, 16384 by 16384 with three bytes a pixel, a pattern takes 768 MiB.
constexpr int kLargestPatternSide = 16384;

// Extensions of the files that a folder contributes; OpenCV decodes all.
bool hasImageExtension(const fs::path& path) {
  static const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".dib",
                                            ".tif", ".tiff", ".webp", ".ppm", ".pgm", ".pbm",
                                            ".pnm", ".pxm", ".jp2", ".sr", ".ras", ".hdr",
                                            ".pic", ".exr"};
  std::string extension = path.extension().string();
  // Lower-cased first, so "A.JPG" counts too. The lambda takes unsigned char because tolower is
  // undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
         std::end(kExtensions);
}

std::optional<int> parseSide(const std::string& text) {
  // Five digits at most keep stoi from overflowing, and digits alone rule out signs and spaces.
  // "00016" passes as 16; "99999" gets through here and fails the range test below.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  const int side = std::stoi(text);
  if (side < 1 || side > kLargestPatternSide) return std::nullopt;
  return side;
}

// A zone plate: cos(pi r^2 / n) about the centre, whose local frequency
// rises from 0 at the centre to the Nyquist limit at r = n / 2.
uint8_t zonePlateAt(int x, int y, int width, int height) {
  // The centre lies between pixels when a side is even: 1.5 for a width of 4. In a 3 by 3 image
  // the middle pixel has r = 0 and gets 255; its left neighbour has r^2 = 1, so cos(pi / 3) = 0.5
  // gives 191.25, rounded to 191.
  const double dx = x - (width - 1) / 2.0;
  const double dy = y - (height - 1) / 2.0;
  const double n = std::max(width, height);
  const double value = 127.5 + 127.5 * std::cos(M_PI * (dx * dx + dy * dy) / n);
  return static_cast<uint8_t>(std::lround(value));
}

// A checkerboard of single-pixel squares: the highest frequency both ways.
uint8_t checkerAt(int x, int y) { return ((x + y) & 1) != 0 ? 255 : 0; }

}  // namespace

bool looksLikePattern(const std::string& text) { return text.rfind(kPatternPrefix, 0) == 0; }

std::optional<PatternSpec> parsePattern(const std::string& text) {
  if (!looksLikePattern(text)) return std::nullopt;
  // For "pattern:checker:64x48" the rest is "checker:64x48", split at the colon into the name and
  // "64x48", then at the first 'x' into 64 and 48. A second 'x' would land in the height and fail
  // its digit test.
  const std::string rest = text.substr(std::string(kPatternPrefix).size());
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string name = rest.substr(0, colon);
  if (name != "zoneplate" && name != "checker") return std::nullopt;
  const std::string size = rest.substr(colon + 1);
  const size_t by = size.find('x');
  if (by == std::string::npos) return std::nullopt;
  const std::optional<int> width = parseSide(size.substr(0, by));
  const std::optional<int> height = parseSide(size.substr(by + 1));
  if (!width || !height) return std::nullopt;
  return PatternSpec{name, *width, *height};
}

cv::Mat renderPattern(const PatternSpec& pattern) {
  cv::Mat image(pattern.height, pattern.width, CV_8UC3);
  for (int y = 0; y < pattern.height; ++y) {
    cv::Vec3b* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < pattern.width; ++x) {
      // Any name but "zoneplate" draws the checkerboard; parsePattern lets only the two known
      // names through. Equal values in all three channels make the image grey.
      const uint8_t value = pattern.name == "zoneplate"
                                ? zonePlateAt(x, y, pattern.width, pattern.height)
                                : checkerAt(x, y);
      row[x] = cv::Vec3b(value, value, value);
    }
  }
  return image;
}

std::vector<std::string> expandInputs(const std::vector<std::string>& given) {
  std::vector<std::string> inputs;
  for (const std::string& input : given) {
    std::error_code error;
    // The error code keeps is_directory from throwing; a name that does not exist counts as no
    // folder and stays in the list, to fail when it is loaded.
    if (looksLikePattern(input) || !fs::is_directory(input, error)) {
      inputs.push_back(input);
      continue;
    }
    std::vector<std::string> files;
    fs::directory_iterator entries(input, error);
    if (error) {
      inputs.push_back(input);
      continue;
    }
    for (const fs::directory_entry& entry : entries) {
      std::error_code typeError;
      if (entry.is_regular_file(typeError) && hasImageExtension(entry.path()))
        files.push_back((fs::path(input) / entry.path().filename()).string());
    }
    // Directory order is unspecified; sorting makes the list, and with it each input's index, the
    // same from run to run. Only the files of one folder are sorted, so the order in which inputs
    // were given stands. A folder without images adds nothing.
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  return inputs;
}

cv::Mat loadSurveyInput(const std::string& input) {
  // A malformed pattern is not refused here: it goes on below and is treated as a file name.
  if (const std::optional<PatternSpec> pattern = parsePattern(input)) return renderPattern(*pattern);
  std::error_code error;
  if (fs::is_directory(input, error)) return cv::Mat();
  return loadInputImage(input);
}
