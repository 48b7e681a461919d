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

#include "method_style.h"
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

// A column's header as gnuplot reads it: in double quotes, which a name
// cannot end early.
std::string header(std::string name) {
  for (char& c : name)
    if (c == '"' || c == '\\' || c == '\n') c = '_';
  return '"' + name + '"';
}

// For each method, whether its mean at some scale is infinite only (a PSNR
// of exact round trips), which the plot marks instead of leaving out.
std::vector<bool> onlyInfiniteSomewhere(const ResultsDigest& digest, MeanOf QualityMeans::*measure) {
  std::vector<bool> found;
  for (const auto& method : digest.byScale)
    found.push_back(std::any_of(method.begin(), method.end(), [&](const QualityMeans& means) {
      return (means.*measure).onlyInfinite();
    }));
  return found;
}

// For each method, whether it has a finite mean to draw a line through
// (gnuplot warns of a column without one).
std::vector<bool> finiteSomewhere(const ResultsDigest& digest, MeanOf QualityMeans::*measure) {
  std::vector<bool> found;
  for (const auto& method : digest.byScale)
    found.push_back(std::any_of(method.begin(), method.end(),
                                [&](const QualityMeans& means) { return plottable(means.*measure); }));
  return found;
}

// Columns: the scale; each method's mean ("?" where none is finite); then
// for each method its markers[m] where its mean is infinite only, else "?".
std::string dataTable(const ResultsDigest& digest, MeanOf QualityMeans::*measure,
                      const std::vector<std::string>& markers) {
  std::ostringstream table;
  table << "scale";
  for (const std::string& method : digest.methods) table << ' ' << header(method);
  for (const std::string& method : digest.methods)
    table << ' ' << header(method + ": infinite (exact)");
  table << '\n';
  for (size_t s = 0; s < digest.scales.size(); ++s) {
    table << digest.scales[s];
    for (size_t m = 0; m < digest.methods.size(); ++m) {
      const MeanOf& mean = digest.byScale[m][s].*measure;
      table << ' ' << (plottable(mean) ? formatted(mean.mean()) : std::string("?"));
    }
    for (size_t m = 0; m < digest.methods.size(); ++m)
      table << ' ' << ((digest.byScale[m][s].*measure).onlyInfinite() ? markers[m] : std::string("?"));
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

// The plot's y range: the values' own, widened where gnuplot would find it
// empty, and with a band above them for the markers of infinite means, a
// row for each method that has some.
struct YRange {
  double low, high;
  double firstRow, rowStep;  // where the markers go
};

YRange yRangeFor(const std::optional<std::pair<double, double>>& values, int markerRows) {
  // No finite value: the markers alone, in rows down from the top.
  if (!values) return {0, 1, 0.92, -0.07};
  double low = values->first, high = values->second;
  if (low == high) {
    // One value (one scale, or all alike): widen it by 1 %, and by enough
    // to stay a range at the table's six decimals.
    const double margin = low != 0 ? std::max(std::abs(low) / 100, 1e-3) : 1;
    low -= margin;
    high += margin;
  }
  const double span = high - low, step = span * 0.05;
  if (markerRows == 0) return {low, high, high, 0};
  return {low, high + step * (markerRows + 1), high + step, step};
}

// Each method's marker height: the next row for each one that has
// infinite means, "?" for the others.
std::vector<std::string> markerHeights(const YRange& range, const std::vector<bool>& infinite) {
  std::vector<std::string> heights;
  int row = 0;
  for (const bool has : infinite)
    heights.push_back(has ? formatted(range.firstRow + range.rowStep * row++) : std::string("?"));
  return heights;
}

// The commands of one plot: every method in its colour and dash (the
// method judged drawn again on top of the others, thicker), and markers
// along the top where a method's mean is infinite.
std::string plotCommands(const fs::path& data, const fs::path& png, const std::string& title,
                         const std::string& yLabel, const std::vector<std::string>& methods,
                         size_t scales, bool logScale,
                         const std::optional<std::pair<double, double>>& values,
                         const std::vector<bool>& finite, const std::vector<bool>& infinite,
                         int firstScale, int lastScale) {
  const bool markers = std::find(infinite.begin(), infinite.end(), true) != infinite.end();
  std::ostringstream script;
  script << "reset\nset terminal pngcairo size 1400,800 font ',11'\n"
         << "set output '" << png.string() << "'\n"
         << "set title '" << title << "'\n"
         << "set xlabel 'scale (%)'\nset ylabel '" << yLabel << "'\n"
         << "set grid\nset key outside right top\nset datafile missing '?'\n"
         << (logScale ? "set logscale x\nset xtics (1, 2, 5, 10, 20, 50, 100, 200, 499)\n" : "")
         << "set xrange [" << firstScale << ":" << std::max(lastScale, firstScale + 1) << "]\n";
  if (!values && !markers) {
    // gnuplot refuses to plot a table without a single value.
    script << "set label 'no values to plot' at graph 0.5, 0.5 center\n"
           << "set xrange [1:499]\nset yrange [0:1]\nplot 2 notitle\nunset label\n";
    return script.str();
  }
  const YRange range = yRangeFor(
      values, static_cast<int>(std::count(infinite.begin(), infinite.end(), true)));
  script << "set yrange [" << formatted(range.low) << ":" << formatted(range.high) << "]\n";
  if (!values) script << "set label 'no finite values' at graph 0.5, 0.3 center\nunset ytics\n";
  if (markers)
    script << "set label 'triangles along the top: infinite (every input an exact round trip)' "
              "at screen 0.01, screen 0.02 left\n";
  const std::string with = scales <= 40 ? "linespoints pt 7 ps 0.6" : "lines";
  const auto line = [&](size_t m, bool titled) {
    const MethodStyle style = methodStyle(methods[m]);
    std::ostringstream clause;
    clause << "'" << data.string() << "' using 1:" << m + 2 << " with " << with << " lw "
           << (style.judged ? 4 : 2) << " dt " << (style.dashed ? 2 : 1) << " lc rgb '"
           << style.colour << "' " << (titled ? "title columnheader" : "notitle");
    return clause.str();
  };
  std::vector<std::string> clauses;
  for (size_t m = 0; m < methods.size(); ++m)
    if (finite[m]) clauses.push_back(line(m, true));
  for (size_t m = 0; m < methods.size(); ++m)
    if (finite[m] && methodStyle(methods[m]).judged) clauses.push_back(line(m, false));
  if (markers)
    for (size_t m = 0; m < methods.size(); ++m) {
      if (!infinite[m]) continue;
      std::ostringstream clause;
      clause << "'" << data.string() << "' using 1:" << methods.size() + m + 2
             << " with points pt 9 ps 1.4 lc rgb '" << methodStyle(methods[m]).colour
             << "' title columnheader";
      clauses.push_back(clause.str());
    }
  script << "plot ";
  for (size_t k = 0; k < clauses.size(); ++k) script << (k ? ", \\\n     " : "") << clauses[k];
  script << "\nunset label\n";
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
    const auto values = valueRange(digest, plot.measureMean);
    const std::vector<bool> infinite = onlyInfiniteSomewhere(digest, plot.measureMean);
    const int rows = static_cast<int>(std::count(infinite.begin(), infinite.end(), true));
    writeText(data, dataTable(digest, plot.measureMean,
                              markerHeights(yRangeFor(values, rows), infinite)));
    script += plotCommands(data, folder.path() / (std::string(plot.name) + ".png"), plot.title,
                           plot.yLabel, digest.methods, digest.scales.size(), logScale, values,
                           finiteSomewhere(digest, plot.measureMean), infinite,
                           digest.scales.front(), digest.scales.back());
  }
  writeText(folder.path() / "plots.gp", script);
  runGnuplot(folder.path() / "plots.gp");
  for (const Plot& plot : plots)
    writeFileAtomically(outDir + "/" + plot.name + ".png",
                        readBytes(folder.path() / (std::string(plot.name) + ".png")));
}
