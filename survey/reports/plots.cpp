// gnuplot only ever sees a script and files in a temporary folder of our
// own making, so no path or name given by the user reaches its commands.
#include "plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    const fs::path base = fs::temp_directory_path() / "scale-survey-plot.XXXXXX";
    std::string pattern = base.string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder for the plots");
    path_ = pattern;
    // The folder's name goes into gnuplot's commands inside single quotes.
    if (pattern.find_first_of("'\n") != std::string::npos)
      throw std::runtime_error("the temporary folder's name is unfit for gnuplot: " + pattern);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void runGnuplot(const fs::path& script) {
  const std::string scriptPath = script.string();
  char* const argv[] = {const_cast<char*>("gnuplot"), const_cast<char*>(scriptPath.c_str()),
                        nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "gnuplot", nullptr, nullptr, argv, environ) != 0)
    throw std::runtime_error("cannot run gnuplot (is gnuplot installed?)");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost track of gnuplot");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("gnuplot failed to draw the plots");
}

// One column per method; "?" where there is no finite value to plot.
bool plottable(const MeanOf& mean) { return !mean.empty() && !mean.onlyInfinite(); }

// A value as the plot's table writes it.
std::string formatted(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string dataTable(const ResultsDigest& digest, MeanOf QualityMeans::*measure) {
  std::ostringstream table;
  table << "scale";
  for (const std::string& method : digest.methods) table << ' ' << method;
  table << '\n';
  for (size_t s = 0; s < digest.scales.size(); ++s) {
    table << digest.scales[s];
    for (size_t m = 0; m < digest.methods.size(); ++m) {
      const MeanOf& mean = digest.byScale[m][s].*measure;
      table << ' ' << (plottable(mean) ? formatted(mean.mean()) : std::string("?"));
    }
    table << '\n';
  }
  return table.str();
}

// The least and the greatest value in the table, as written; none without
// a value.
std::optional<std::pair<double, double>> valueRange(const ResultsDigest& digest,
                                                    MeanOf QualityMeans::*measure) {
  std::optional<std::pair<double, double>> range;
  for (const auto& method : digest.byScale)
    for (const QualityMeans& means : method) {
      if (!plottable(means.*measure)) continue;
      const double value = std::stod(formatted((means.*measure).mean()));
      range = range ? std::make_pair(std::min(range->first, value), std::max(range->second, value))
                    : std::make_pair(value, value);
    }
  return range;
}

std::string plotCommands(const fs::path& data, const fs::path& png, const std::string& title,
                         const std::string& yLabel, size_t methods, size_t scales,
                         bool logScale, const std::optional<std::pair<double, double>>& range,
                         int firstScale, int lastScale) {
  std::ostringstream script;
  script << "reset\nset terminal pngcairo size 1400,800 font ',11'\n"
         << "set output '" << png.string() << "'\n"
         << "set title '" << title << "'\n"
         << "set xlabel 'scale (%)'\nset ylabel '" << yLabel << "'\n"
         << "set grid\nset key outside right top\nset datafile missing '?'\n"
         << (logScale ? "set logscale x\nset xtics (1, 2, 5, 10, 20, 50, 100, 200, 499)\n" : "")
         << "set xrange [" << firstScale << ":" << std::max(lastScale, firstScale + 1) << "]\n";
  if (!range) {
    // gnuplot refuses to plot a table without a single value.
    script << "set label 'no values to plot' at graph 0.5, 0.5 center\n"
           << "set xrange [1:499]\nset yrange [0:1]\nplot 2 notitle\nunset label\n";
    return script.str();
  }
  if (range->first == range->second) {
    // One value (one scale, or all alike): gnuplot would warn of an empty
    // range and widen it by 1 %; widen it so first.
    const double v = range->first, margin = v != 0 ? std::abs(v) / 100 : 1;
    script << "set yrange [" << formatted(v - margin) << ":" << formatted(v + margin) << "]\n";
  }
  script
         << "plot for [i=2:" << methods + 1 << "] '" << data.string() << "' using 1:i with "
         << (scales <= 40 ? "linespoints pt 7 ps 0.6" : "lines")
         << " lw 2 dt 1 + (i - 2) / 8 title columnheader(i)\n";
  return script.str();
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write the plot data");
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("gnuplot wrote no plot");
  return bytes.str();
}

}  // namespace

void writeQualityPlots(const ResultsDigest& digest, const std::string& outDir) {
  TemporaryFolder folder;
  const bool logScale = digest.scales.front() * 4 <= digest.scales.back();
  struct Plot {
    const char* name;
    Measure measure;
    MeanOf QualityMeans::*measureMean;
    const char* title;
    const char* yLabel;
  };
  const Plot all[] = {
      {"psnr", Measure::Psnr, &QualityMeans::psnr, "Mean PSNR of the round trip, over the inputs",
       "PSNR (dB)"},
      {"ssim", Measure::Ssim, &QualityMeans::ssim, "Mean SSIM of the round trip, over the inputs",
       "SSIM"},
      {"butteraugli", Measure::Butteraugli, &QualityMeans::butteraugli,
       "Mean Butteraugli distance (max-norm) of the round trip, over the inputs", "Butteraugli"},
      {"butteraugli_3norm", Measure::Butteraugli, &QualityMeans::butteraugli3norm,
       "Mean Butteraugli 3-norm of the round trip, over the inputs", "Butteraugli 3-norm"},
  };
  std::vector<Plot> plots;
  for (const Plot& plot : all)
    if (hasMeasure(digest.measures, plot.measure)) plots.push_back(plot);
  if (plots.empty()) return;
  std::string script;
  for (const Plot& plot : plots) {
    const fs::path data = folder.path() / (std::string(plot.name) + ".dat");
    writeText(data, dataTable(digest, plot.measureMean));
    script += plotCommands(data, folder.path() / (std::string(plot.name) + ".png"), plot.title,
                           plot.yLabel, digest.methods.size(), digest.scales.size(), logScale,
                           valueRange(digest, plot.measureMean), digest.scales.front(),
                           digest.scales.back());
  }
  writeText(folder.path() / "plots.gp", script);
  runGnuplot(folder.path() / "plots.gp");
  for (const Plot& plot : plots)
    writeFileAtomically(outDir + "/" + plot.name + ".png",
                        readBytes(folder.path() / (std::string(plot.name) + ".png")));
}
