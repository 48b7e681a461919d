// scale-survey: judges the Bresenham scaler against other resamplers over
// many images and scales by the total of absolute differences, PSNR and
// SSIM of each round trip, on every core; with --shard and merge, over
// several machines.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <tbb/info.h>

#include "butteraugli.h"
#include "finished_survey.h"
#include "inputs.h"
#include "interruption.h"
#include "journal.h"
#include "manifest.h"
#include "merge.h"
#include "output_file.h"
#include "progress.h"
#include "results_csv.h"
#include "survey_files.h"
#include "survey_options.h"
#include "survey_reports.h"
#include "survey_run.h"

namespace {

// Status 2 is for what the user must change: a bad command line, a journal that refuses these
// options, or an output folder holding another finished survey.
constexpr int kUsageStatus = 2;
// Status 1 covers failures while running, and also a survey that finished but had to leave out
// inputs it could not read.
constexpr int kFailureStatus = 1;

// Joins the names with commas, the form that --methods takes; it serves both as that option's
// default and as the list in its error message, so the two cannot drift apart.
std::string allMethodNames() {
  std::string names;
  for (const Method method : allMethods()) names += (names.empty() ? "" : ",") + std::string(methodName(method));
  return names;
}

// The parser and the variables it fills. The constructor registers the fields by reference, so
// parsing app writes straight into them and the object must stay where it is until that is done.
// The fields' initial values are the option defaults, and capture_default_str copies them into the
// help text.
struct CommandLine {
  CLI::App app{"Surveys round trips of the Bresenham scaler and other resamplers over many\n"
               "images and scales, by total absolute difference, PSNR and SSIM.\n"
               "An INPUT is an image file, a folder of them, or pattern:NAME:WIDTHxHEIGHT\n"
               "(NAME: zoneplate or checker).",
               "scale-survey"};
  std::vector<std::string> inputs;
  std::string methods = allMethodNames();
  std::string scales = "1-499";
  std::string measures = measureNames(defaultMeasures());
  std::string views;
  int jobs = tbb::info::default_concurrency();
  std::string out = "survey";
  // With N = 1 every index is 0 modulo 1, so the default shard is the whole survey; 1/3 would take
  // items 1, 4, 7 and so on.
  std::string shard = "0/1";
  bool quiet = false;
  bool resume = false;
  // Points to the subcommand inside app, which owns it; after parsing it tells whether merge was
  // asked for.
  CLI::App* merge = nullptr;
  // Kept apart from out because merge requires its own --out, whereas a survey falls back to the
  // folder "survey".
  std::string mergeOut;
  std::vector<std::string> shardDirs;

  CommandLine() {
    app.add_option("--methods", methods, "Comma-separated methods, in the order of the results")
        ->capture_default_str();
    app.add_option("--scales", scales, "Scales in per cent, 1 to 499: 25,50,75 or 1-40,99-101")
        ->capture_default_str();
    app.add_option("--measures", measures,
                   "Comma-separated measures: sad,mae,max_error,psnr,ssim,butteraugli "
                   "(butteraugli is slow: about 1 s of one thread per megapixel and item)")
        ->capture_default_str();
    app.add_option("--views", views,
                   "Scales of the round trips that report.html shows (default: about ten, "
                   "over the surveyed scales)");
    app.add_option("--jobs", jobs, "Threads")->check(CLI::PositiveNumber)->capture_default_str();
    app.add_option("--out", out, "Output folder")->capture_default_str();
    app.add_option("--shard", shard, "K/N: only the work items whose index is K modulo N")
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "No progress on stderr");
    app.add_flag("--resume", resume,
                 "Go on from the journal that an interrupted run left in --out; nothing to do "
                 "when --out holds this survey, finished");
    // Not marked as required, since the merge subcommand runs without inputs; surveyOptions
    // refuses an empty list instead.
    app.add_option("inputs", inputs, "Image files, folders or patterns");
    merge = app.add_subcommand("merge", "Merge the shards of one survey into --out");
    merge->add_option("--out", mergeOut, "Output folder")->required();
    // Fills the same string as the survey's own --views, so main parses and checks it once for
    // both.
    merge->add_option("--views", views, "Scales of the round trips that report.html shows");
    merge->add_option("shards", shardDirs, "The shards' output folders")->required();
    // No subcommand means a survey run; at most one may be given.
    app.require_subcommand(0, 1);
  }
};

// Prints the reason and then the whole help on stderr, and returns the status so that a caller can
// report and leave in one statement.
int usageError(const CLI::App& app, const std::string& why) {
  std::fprintf(stderr, "scale-survey: %s\n\n%s", why.c_str(), app.help().c_str());
  return kUsageStatus;
}

// The options of a survey run, or a usage error.
std::optional<SurveyOptions> surveyOptions(const CommandLine& line, std::string* why) {
  // Each check below that fails sets *why and then, by the comma operator, returns nullopt; *why
  // is untouched on success. viewScales is not filled here: main sets it afterwards.
  SurveyOptions options;
  if (line.inputs.empty()) return *why = "no input given", std::nullopt;
  // Only inputs that look like patterns are checked for form here; other strings go on to
  // expandInputs as paths.
  for (const std::string& input : line.inputs)
    if (looksLikePattern(input) && !parsePattern(input))
      return *why = "not a pattern: " + input + " (pattern:zoneplate|checker:WIDTHxHEIGHT)",
             std::nullopt;
  const auto methods = parseMethodList(line.methods);
  if (!methods) return *why = "bad method list: " + line.methods + " (methods: " + allMethodNames() + ")", std::nullopt;
  const auto scales = parseScaleList(line.scales);
  if (!scales) return *why = "bad scale list: " + line.scales + " (scales 1 to 499)", std::nullopt;
  const auto measures = parseMeasureList(line.measures);
  if (!measures)
    return *why = "bad measure list: " + line.measures + " (measures: " +
                  measureNames(allMeasures()) + ")", std::nullopt;
  const auto shard = parseShard(line.shard);
  if (!shard) return *why = "bad shard: " + line.shard + " (K/N with 0 <= K < N)", std::nullopt;
  // Expanded only after each list and the shard have parsed, so a mistyped option is reported
  // before any work on the inputs.
  options.inputs = expandInputs(line.inputs);
  options.methods = *methods;
  options.scales = *scales;
  options.measures = *measures;
  options.shard = *shard;
  options.jobs = line.jobs;
  options.outDir = line.out;
  options.quiet = line.quiet;
  options.resume = line.resume;
  return options;
}

// Names the exception being handled on stderr.
void reportFailure() {
  // Rethrows the current exception to sort it by type, so this may be called only from inside a
  // catch block; with no exception being handled, the bare throw would end the program. bad_alloc
  // comes before its base std::exception to get its own message.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "scale-survey: out of memory\n");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "scale-survey: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "scale-survey: an unknown failure\n");
  }
}

// The total is that of this shard, not of the whole survey, so the two counts can be compared.
void sayHowToResume(const Journal& journal, const SurveyOptions& options) {
  std::fprintf(stderr,
               "scale-survey: %s of %s items are kept in %s; to go on, run the same command "
               "with --resume\n",
               withThousands(journal.records()).c_str(),
               withThousands(shardItemCount(options)).c_str(), journal.path().c_str());
}

// With --resume and no journal in DIR: whether a finished run of this
// survey left it, so that there is nothing to do. The exit status then, or
// none to run.
std::optional<int> resumeFinished(const SurveyOptions& options) {
  // A journal in the folder means an interrupted run, which takes precedence: survey then opens it
  // and goes on from its records.
  if (!options.resume ||
      std::filesystem::exists(options.outDir + "/" + kJournalFileName))
    return std::nullopt;
  const FinishedSurvey found = findFinishedSurvey(options);
  if (found.kind == FinishedSurvey::Kind::None) return std::nullopt;
  std::fprintf(stderr, "scale-survey: %s\n", found.text.c_str());
  // The folder holds another survey, so nothing is overwritten and the command counts as misused.
  if (found.kind == FinishedSurvey::Kind::Foreign) return kUsageStatus;
  // The message has been printed, but the work is not all there, so the caller runs the survey.
  if (found.kind == FinishedSurvey::Kind::Incomplete) return std::nullopt;
  // As the finished run did: those it could not read make the status 1.
  for (const std::string& input : found.failedInputs)
    std::fprintf(stderr, "scale-survey: %s could not be read; left out\n", input.c_str());
  return found.failedInputs.empty() ? 0 : kFailureStatus;
}

// Runs one survey or shard: journal first, then results.csv copied from the journal, then the
// reports, then the manifest, and last the removal of the journal. That order lets a run stopped
// along the way be resumed. Returns the exit status.
int survey(SurveyOptions options) {
  // Comes before anything in the output folder is created or removed, so a finished survey is left
  // as it is.
  if (const std::optional<int> status = resumeFinished(options)) return *status;
  std::error_code error;
  std::filesystem::create_directories(options.outDir, error);
  if (error) {
    std::fprintf(stderr, "scale-survey: cannot create %s: %s\n", options.outDir.c_str(),
                 error.message().c_str());
    return kFailureStatus;
  }
  // Set up before the journal is opened and kept until survey returns; the code below asks
  // interruptingSignal() between steps instead of being cut off in the middle of one.
  const InterruptionHandlers interruption;
  std::optional<Journal> journal;
  try {
    // Built in place inside an optional because the try block must end here while the journal is
    // needed until the end. Only a refusal is handled here; other exceptions go up to main and
    // give status 1.
    journal.emplace(options,
                    [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  } catch (const JournalRefused& refusal) {
    std::fprintf(stderr, "scale-survey: %s\n", refusal.what());
    return kUsageStatus;
  }
  // Resumed, the rows name the inputs as the records already written do.
  options.inputs = journal->inputNames();
  // Until the new manifest is written last, the folder does not pass for a
  // finished survey.
  const std::string manifestPath = options.outDir + "/" + kManifestFileName;
  // Done only after the journal has accepted the options, so a refused run leaves an earlier
  // survey's manifest in place.
  std::filesystem::remove(manifestPath, error);

  // Counts are taken after the inputs were replaced by the journal's names, as is the manifest
  // below.
  Progress progress(Progress::styleFor(options.quiet), shardItemCount(options),
                    static_cast<int>(options.inputs.size()));
  if (journal->recordsResumed() > 0) progress.resumed(journal->recordsResumed());
  SurveyManifest manifest = manifestFor(options);
  try {
    // --quiet also drops the two cost lines, though the measure itself is still computed.
    const bool butteraugli = hasMeasure(options.measures, Measure::Butteraugli) && !options.quiet;
    if (butteraugli) progress.message(butteraugliForecast());
    // Returns the inputs that could not be read; they do not stop the survey but go into the
    // manifest and decide the exit status.
    manifest.failedInputs = runSurvey(options, *journal, progress);
    progress.finish();
    if (butteraugli) progress.message(butteraugliSpent());
    // The results are the journal's records, resumed or not: the same bytes.
    if (interruptingSignal() == 0) {
      // Skipped after a signal, when the journal may lack items. commit() comes only once the
      // header and all records have been written.
      OutputFile results(options.outDir + "/results.csv");
      results.write(resultsHeader(options.measures) + "\n");
      journal->copyRecordsTo(results);
      results.commit();
    }
    // A shard's summary would be of a part; merge writes the whole one.
    if (interruptingSignal() == 0 && options.shard.count == 1)
      writeSurveyReports(options.outDir, manifest, options.viewScales, options.jobs,
                         [&](const std::string& text) { progress.message(text); });
  } catch (...) {
    // finish() is needed here too, as the exception may have skipped the one above. If a signal
    // has arrived, the exception is not reported as a failure: control falls through to the branch
    // for interruptions.
    progress.finish();
    if (interruptingSignal() == 0) {
      reportFailure();
      sayHowToResume(*journal, options);
      return kFailureStatus;
    }
  }
  // Asked again after the reports, so a signal during them also ends here, before the manifest is
  // written. The status follows the shell's convention: 128 + 2 = 130 for SIGINT, 128 + 15 = 143
  // for SIGTERM.
  if (const int signal = interruptingSignal()) {
    // Synced before the user is told how many items are kept.
    journal->sync();
    std::fprintf(stderr, "scale-survey: stopped by %s\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    sayHowToResume(*journal, options);
    return 128 + signal;
  }
  // Listed only now, when the results and, for an unsharded run, the reports are in the folder.
  manifest.files = surveyFilesIn(options.outDir, options.shard.count == 1, options.measures);
  writeFileAtomically(manifestPath, manifestText(manifest));
  // Must follow the manifest: a run that ends between the two still has its journal, and --resume
  // then goes on from it.
  journal->remove();
  // Prints the journal's timings when the variable is set to anything but an empty string.
  if (const char* wanted = std::getenv("SCALE_SURVEY_JOURNAL_TIMES"); wanted && *wanted)
    std::fprintf(stderr,
                 "scale-survey: journal: %.6f s in writes, syncs and the read back, %d syncs\n",
                 journal->secondsSpent(), journal->syncs());
  return manifest.failedInputs.empty() ? 0 : kFailureStatus;
}

}  // namespace

// Parses the command line, then either merges shards or runs a survey. Exceptions from both end in
// reportFailure and status 1.
int main(int argc, char** argv) {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  // The survey's own pool runs the items; each round trip stays on its thread.
  cv::setNumThreads(1);
  CommandLine line;
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // CallForHelp derives from ParseError, so it must be caught first; otherwise --help would be
    // answered as a usage error.
    return line.app.exit(help);
  } catch (const CLI::ParseError& error) {
    return usageError(line.app, error.what());
  }
  try {
    // No value can mean that --views was not given or that it did not parse; the test below tells
    // them apart by the text. When not given, the empty optional is passed on as it is.
    const std::optional<std::vector<int>> views =
        line.views.empty() ? std::nullopt : parseScaleList(line.views);
    if (!line.views.empty() && !views)
      return usageError(line.app, "bad view list: " + line.views + " (scales 1 to 499)");
    // The subcommand converts to true when it was on the command line. This comes before
    // surveyOptions, which would refuse a merge for having no inputs.
    if (*line.merge) return mergeShards(line.mergeOut, line.shardDirs, line.jobs, views);
    std::string why;
    std::optional<SurveyOptions> options = surveyOptions(line, &why);
    if (!options) return usageError(line.app, why);
    options->viewScales = views;
    return survey(*options);
  } catch (...) {
    reportFailure();
  }
  return kFailureStatus;
}
