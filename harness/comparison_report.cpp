/*
 * Keeps the sweep's results in a text file through C stdio and hands failures back as messages. A
 * report is opened, gets its lines and is closed, in that order. A failed write is not noticed
 * line by line: it stays in the stream's error flag until the close reads it.
 */
#include "comparison_report.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace {

std::string describeErrno(const char* what, const std::string& path) {
  return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

const char* verdictFor(int64_t bresenhamTotal, int64_t nearestTotal) {
  if (bresenhamTotal < nearestTotal) return "Bresenham";
  if (bresenhamTotal > nearestTotal) return "CV";
  return "Same";
}

std::FILE* openReport(const std::string& path, std::string* error) {
  std::FILE* report = std::fopen(path.c_str(), "w");
  if (report == nullptr) {
    *error = describeErrno("cannot open the report", path);
    return nullptr;
  }
  std::fputs(kReportHeader, report);
  std::fflush(report);
  return report;
}

void writeReportLine(std::FILE* report, int percent, int64_t bresenhamTotal,
                     int64_t nearestTotal) {
  // For 50, 812 and 907 the line reads "Scale: 50%", both totals and "Bresenham", parted by tabs.
  std::fprintf(report, "Scale: %d%c\t Bresenham: %" PRId64 "\t CVResize: %" PRId64 "\t%s\n",
               percent, '%', bresenhamTotal, nearestTotal,
               verdictFor(bresenhamTotal, nearestTotal));
  std::fflush(report);
}

bool closeReport(std::FILE* report, const std::string& path, std::string* error) {
  // Read before fclose, after which the stream may no longer be touched.
  const bool writesFailed = std::ferror(report) != 0;
  // Cleared so that a failed close is not described by an error left over from an earlier call.
  errno = 0;
  if (std::fclose(report) != 0) {
    *error = describeErrno("cannot close the report", path);
    return false;
  }
  if (writesFailed) {
    *error = "cannot write the report \"" + path + "\": some lines were not written";
    return false;
  }
  return true;
}
