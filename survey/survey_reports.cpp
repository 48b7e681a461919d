#include "survey_reports.h"

#include <set>

#include "contact_sheet.h"
#include "output_file.h"
#include "plots.h"
#include "results_digest.h"
#include "summary_report.h"

void writeSurveyReports(const std::string& outDir, const SurveyManifest& manifest,
                        const std::function<void(const std::string&)>& message) {
  const ResultsDigest digest =
      digestResults(outDir + "/results.csv", manifest.methods, manifest.scales);
  writeFileAtomically(outDir + "/summary.md", summaryMarkdown(digest));
  writeQualityPlots(digest, outDir);

  ContactSheetRequest sheet{manifest.inputs,
                            std::set<int>(manifest.failedInputs.begin(), manifest.failedInputs.end()),
                            {}, manifest.scales};
  for (const std::string& name : manifest.methods) sheet.methods.push_back(*methodNamed(name));
  if (!writeContactSheet(outDir + "/contact-sheet.png", sheet, message))
    message("scale-survey: no input could be read for the contact sheet; none written");
}
