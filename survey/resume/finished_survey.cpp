/*
 * Tells whether the output directory already holds the survey now asked for. The checks run in
 * order: is there a manifest, can it be read, does it ask for the same thing, are its files there.
 * The first that fails settles the kind and the text, which says either that nothing was changed
 * or that the survey starts afresh; without a manifest the result is returned as constructed.
 */
#include "finished_survey.h"

#include <filesystem>
#include <stdexcept>

#include "manifest.h"
#include "progress.h"
#include "survey_asked.h"
#include "survey_files.h"

namespace {

// "results.csv, contact-sheet.png, ..., views/ (964 files), survey.json"
std::string filesText(const std::map<std::string, long long>& files) {
  // Counts the names under views/ instead of listing them, and puts results.csv first and the
  // manifest last, whatever the map's order.
  std::string text = "results.csv";
  long long views = 0;
  for (const auto& [name, size] : files) {
    if (name.rfind("views/", 0) == 0)
      ++views;
    else if (name != "results.csv")
      text += ", " + name;
  }
  if (views > 0) text += ", views/ (" + withThousands(views) + " files)";
  return text + ", " + kManifestFileName;
}

}  // namespace

FinishedSurvey findFinishedSurvey(const SurveyOptions& options) {
  const std::string path = options.outDir + "/" + kManifestFileName;
  FinishedSurvey found;
  if (!std::filesystem::exists(path)) return found;
  const std::string keep = "; nothing was changed. Run without --resume to start afresh, "
                           "replacing it, or give another --out";
  SurveyManifest manifest;
  try {
    manifest = readManifest(path);
  } catch (const std::runtime_error&) {
    found.kind = FinishedSurvey::Kind::Foreign;
    found.text = path + " is not a survey manifest" + keep;
    return found;
  }
  if (manifest.asked.is_null()) {
    found.kind = FinishedSurvey::Kind::Incomplete;
    found.text = path + " does not say what was asked (an older scale-survey wrote it); "
                        "starting afresh";
    return found;
  }
  std::string difference;
  try {
    // Both sides pass through their text, so the options are compared in the form they take once
    // written and read back.
    difference = askedDifference(nlohmann::json::parse(manifest.asked.dump()),
                                 nlohmann::json::parse(surveyAsked(options).dump()));
  } catch (const nlohmann::json::exception&) {
    // Any text here counts as a difference, so the survey is reported as foreign and not as one to
    // start afresh.
    difference = "what it says was asked is not that of a survey";
  }
  // The views do not change the results, but they are the page's.
  const SurveyManifest now = manifestFor(options);
  if (difference.empty() && !manifest.views.empty() && manifest.views != now.views)
    difference = "its report's views are at " + scalesText(manifest.views) + ", not " +
                 scalesText(now.views);
  if (!difference.empty()) {
    found.kind = FinishedSurvey::Kind::Foreign;
    found.text = path + " is of another survey: " + difference + keep;
    return found;
  }
  const std::string missing = surveyFilesDifference(options.outDir, manifest.files);
  // Tested after the comparison of what was asked, so a survey that differs is reported as foreign
  // even when files are missing.
  if (!missing.empty() || manifest.files.empty()) {
    found.kind = FinishedSurvey::Kind::Incomplete;
    found.text = "the survey in " + options.outDir + " is not whole (" +
                 (missing.empty() ? "its survey.json lists no files" : missing) +
                 "); starting afresh";
    return found;
  }
  found.kind = FinishedSurvey::Kind::Complete;
  found.text = "the survey in " + options.outDir +
               " is complete: nothing was run and nothing changed. Its files are in " +
               options.outDir + ": " + filesText(manifest.files);
  // An index outside the inputs is passed over, so a damaged list cannot read past the vector.
  for (const int input : manifest.failedInputs)
    if (input >= 0 && input < static_cast<int>(manifest.inputs.size()))
      found.failedInputs.push_back(manifest.inputs[static_cast<size_t>(input)]);
  return found;
}
