/*
 * Digests results.csv once and derives the report files from that digest and the manifest. The
 * summary comes first; the plots are then drawn on a thread of their own while the calling thread
 * makes the contact sheet, the views and the page. The plotting thread holds the digest and the
 * output path by reference, so both must outlive it.
 */
#include "survey_reports.h"

#include <future>
#include <set>

#include "contact_sheet.h"
#include "output_file.h"
#include "plots.h"
#include "report_page.h"
#include "results_digest.h"
#include "summary_report.h"
#include "views.h"

void writeSurveyReports(const std::string& outDir, const SurveyManifest& manifest,
                        const std::optional<std::vector<int>>& viewScales, int jobs,
                        const std::function<void(const std::string&)>& message) {
  const ResultsDigest digest =
      digestResults(outDir + "/results.csv", manifest.methods, manifest.scales);
  writeFileAtomically(outDir + "/summary.md", summaryMarkdown(digest));
  // gnuplot draws while the contact sheet is made.
  std::future<void> plots =
      std::async(std::launch::async, [&] { writeQualityPlots(digest, outDir); });

  const std::set<int> skipped(manifest.failedInputs.begin(), manifest.failedInputs.end());
  ContactSheetRequest sheet{manifest.inputs, skipped, {}, manifest.scales};
  for (const std::string& name : manifest.methods) sheet.methods.push_back(*methodNamed(name));
  try {
    if (!writeContactSheet(outDir + "/contact-sheet.png", sheet, jobs, message))
      message("scale-survey: no input could be read for the contact sheet; none written");
    const ViewRequest views{manifest.inputs, skipped, sheet.methods,
                            viewScales ? *viewScales : defaultViewScales(manifest.scales)};
    writeReportPage(outDir, {&digest, writeViews(outDir, views, jobs, message), views.scales});
  } catch (...) {
    // wait() and not get(): a plot's own failure would otherwise replace the exception being
    // rethrown.
    plots.wait();
    throw;
  }
  // Rethrows here what went wrong on the plotting thread.
  plots.get();
}
