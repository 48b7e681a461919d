/*
 * Digests results.csv once and derives the summary and the plots from that digest, while the
 * contact sheet is made from the manifest's inputs.
 */
#include "survey_reports.h"

#include <future>
#include <set>

#include "contact_sheet.h"
#include "output_file.h"
#include "plots.h"
#include "results_digest.h"
#include "summary_report.h"

void writeSurveyReports(const std::string& outDir, const SurveyManifest& manifest, int jobs,
                        const std::function<void(const std::string&)>& message) {
  const ResultsDigest digest =
      digestResults(outDir + "/results.csv", manifest.methods, manifest.scales);
  writeFileAtomically(outDir + "/summary.md", summaryMarkdown(digest));
  // gnuplot draws while the contact sheet is made.
  std::future<void> plots =
      std::async(std::launch::async, [&] { writeQualityPlots(digest, outDir); });

  ContactSheetRequest sheet{manifest.inputs,
                            std::set<int>(manifest.failedInputs.begin(), manifest.failedInputs.end()),
                            {}, manifest.scales};
  for (const std::string& name : manifest.methods) sheet.methods.push_back(*methodNamed(name));
  try {
    if (!writeContactSheet(outDir + "/contact-sheet.png", sheet, jobs, message))
      message("scale-survey: no input could be read for the contact sheet; none written");
  } catch (...) {
    // wait() rather than get(), so that a plot failure cannot replace the contact sheet's
    // exception on its way out.
    plots.wait();
    throw;
  }
  // get() rethrows whatever the plotting thread threw, which is how a failed plot reaches the
  // caller.
  plots.get();
}
