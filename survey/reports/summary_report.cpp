/*
 * Writes a survey's digest as Markdown: a table of means per scale band for each quality column
 * measured, then a tally of Bresenham against the other methods. summaryMarkdown builds the whole
 * text, while bandTableMarkdown and tallyMarkdown give single tables from the same helpers. A
 * column's mean comes from meanColumns() and its title and decimals from summaryTables(); the two
 * are joined by column name, so a column missing from either gets no table.
 */
#include "summary_report.h"

#include <cstdio>

namespace {

// The mean leaves infinite values out, so their number is added behind it: a mean of 41.237 with 3
// infinite values at 2 places gives "41.24 (+3 exact)".
std::string formatMean(const MeanOf& mean, int places) {
  if (mean.empty()) return "-";
  if (mean.onlyInfinite()) return "inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, mean.mean());
  if (mean.infinite == 0) return text;
  return std::string(text) + " (+" + std::to_string(mean.infinite) + " exact)";
}

// A band from 100 to 100 reads "100", not "100-100".
std::string bandName(const ScaleBand& band) {
  return band.first == band.last ? std::to_string(band.first)
                                 : std::to_string(band.first) + "-" + std::to_string(band.last);
}

// `measure` points to the member to print, so one function serves all the quality columns. The
// cells line up with the headings only while byBand[m] holds its bands in the order of
// kScaleBands.
std::string bandTable(const ResultsDigest& digest, MeanOf QualityMeans::*measure, int places) {
  std::string table = "| method |";
  std::string rule = "|---|";
  for (const ScaleBand& band : kScaleBands) {
    table += " " + bandName(band) + " % |";
    rule += "---:|";
  }
  table += "\n" + rule + "\n";
  for (size_t m = 0; m < digest.methods.size(); ++m) {
    table += "| " + digest.methods[m] + " |";
    for (const QualityMeans& band : digest.byBand[m])
      table += " " + formatMean(band.*measure, places) + " |";
    table += "\n";
  }
  return table;
}

// Needs an entry in againstBresenham for every method, bresenham's own included, since both lists
// share the index m; summaryMarkdown tests for an empty list before calling. For a column other
// than sad the counts `smaller` and `larger` are printed as better and worse, so the digest has to
// count them in that sense.
std::string tallyTable(const ResultsDigest& digest) {
  std::string table =
      digest.tallyColumn == "sad"
          ? "| against | Bresenham smaller | equal | Bresenham larger |\n|---|---:|---:|---:|\n"
          : "| against | Bresenham better | equal | Bresenham worse |\n|---|---:|---:|---:|\n";
  for (size_t m = 0; m < digest.methods.size(); ++m) {
    if (digest.methods[m] == "bresenham") continue;
    const BresenhamTally& tally = digest.againstBresenham[m];
    table += "| " + digest.methods[m] + " | " + std::to_string(tally.smaller) + " | " +
             std::to_string(tally.equal) + " | " + std::to_string(tally.larger) + " |\n";
  }
  return table;
}

}  // namespace

const std::vector<SummaryTable>& summaryTables() {
  static const std::vector<SummaryTable> tables = {
      {"psnr", "Mean PSNR (dB)", 2},
      {"ssim", "Mean SSIM", 4},
      {"butteraugli", "Mean Butteraugli distance (max-norm)", 4},
      {"butteraugli_3norm", "Mean Butteraugli 3-norm", 4},
  };
  return tables;
}

// An unknown column gives an empty string, not an error.
std::string bandTableMarkdown(const ResultsDigest& digest, const std::string& column) {
  for (const MeanColumn& mean : meanColumns())
    if (column == mean.column)
      for (const SummaryTable& table : summaryTables())
        if (column == table.column) return bandTable(digest, mean.mean, table.places);
  return {};
}

std::string tallyMarkdown(const ResultsDigest& digest) { return tallyTable(digest); }

std::string summaryMarkdown(const ResultsDigest& digest) {
  const bool psnr = hasMeasure(digest.measures, Measure::Psnr);
  std::string text = "# Survey summary\n\n";
  text += std::to_string(digest.inputs) + " input(s), " + std::to_string(digest.methods.size()) +
          " method(s), " + std::to_string(digest.scales.size()) +
          " scale(s). Each figure is a mean over the inputs and the scales of its band; "
          "\"-\" marks a band with no row.";
  if (psnr)
    text += " An exact round trip has an infinite PSNR: the "
            "PSNR means leave such rows out and count them apart (\"+3 exact\"); \"inf\" "
            "marks a band of exact round trips only.";
  text += "\n\n";
  // The sections follow the order of meanColumns(), not that of summaryTables().
  for (const MeanColumn& mean : meanColumns()) {
    if (!hasMeasure(digest.measures, mean.measure)) continue;
    for (const SummaryTable& table : summaryTables())
      if (std::string(mean.column) == table.column)
        text += std::string("## ") + table.title + "\n\n" +
                bandTable(digest, mean.mean, table.places) + "\n";
  }
  text += "## Bresenham against each method\n\n";
  if (digest.againstBresenham.empty()) {
    text += "The survey did not include `bresenham`.\n";
  } else if (digest.tallyColumn == "sad") {
    text +=
        "How often the Bresenham round trip has the smaller, the same or the larger total of "
        "absolute differences, over every (input, scale).\n\n" +
        tallyTable(digest);
  } else {
    text += "How often the Bresenham round trip has the better, the same or the worse `" +
            digest.tallyColumn + "` (the survey did not measure `sad`), over every (input, scale).\n\n" +
            tallyTable(digest);
  }
  return text;
}
