/*
 * Lists the files of a finished survey with their sizes, and later checks a folder against such a
 * list. Both functions use paths relative to the output folder as keys, so the list still holds
 * when the folder is moved. Only presence and size are compared, not content.
 */
#include "survey_files.h"

#include <filesystem>
#include <system_error>

#include "progress.h"

namespace fs = std::filesystem;

std::map<std::string, long long> surveyFilesIn(const std::string& outDir, bool withReports,
                                               const std::vector<Measure>& measures) {
  std::vector<std::string> names = {"results.csv"};
  if (withReports) {
    names.push_back("summary.md");
    if (hasMeasure(measures, Measure::Psnr)) names.push_back("psnr.png");
    if (hasMeasure(measures, Measure::Ssim)) names.push_back("ssim.png");
    if (hasMeasure(measures, Measure::Butteraugli)) {
      names.push_back("butteraugli.png");
      names.push_back("butteraugli_3norm.png");
    }
    // Not made when no input could be read.
    if (fs::exists(fs::path(outDir) / "contact-sheet.png")) names.push_back("contact-sheet.png");
    names.push_back("report.html");
  }
  std::map<std::string, long long> files;
  // This form of file_size throws when the file is absent, so a missing expected file ends the
  // listing.
  for (const std::string& name : names)
    files[name] = static_cast<long long>(fs::file_size(fs::path(outDir) / name));
  const fs::path views = fs::path(outDir) / "views";
  if (withReports && fs::is_directory(views))
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(views))
      if (entry.is_regular_file())
        files[entry.path().lexically_relative(outDir).generic_string()] =
            static_cast<long long>(entry.file_size());
  return files;
}

std::string surveyFilesDifference(const std::string& outDir,
                                  const std::map<std::string, long long>& files) {
  for (const auto& [name, size] : files) {
    std::error_code error;
    const fs::path path = fs::path(outDir) / name;
    if (!fs::is_regular_file(path, error)) return name + " is missing";
    const std::uintmax_t now = fs::file_size(path, error);
    // Catches a file that vanished or became unreadable after the test above.
    if (error) return name + " is missing";
    if (static_cast<long long>(now) != size)
      return name + " is now " + withThousands(static_cast<long long>(now)) + " bytes, not " +
             withThousands(size);
  }
  return "";
}
