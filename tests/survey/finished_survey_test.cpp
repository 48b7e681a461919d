// What --resume makes of a DIR without a journal: survey.json of the same
// survey with every file as written is complete; another survey's, or one
// whose inputs changed, is refused; missing or changed files mean starting
// afresh. survey.json of older builds still reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "finished_survey.h"
#include "manifest.h"
#include "survey_files.h"
#include "temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the byte counts expected below exact, and the temporary stream closes at the
// end of the statement, so the file is complete on return.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What a case may alter before the search: the files on disk, or the options that the resumed run
// asks with.
struct Finished {
  fs::path dir;
  fs::path input;
  SurveyOptions options;
};

// A shard's survey (results.csv and survey.json only) of one file and one pattern.
Finished finishedShard(const fs::path& root) {
  Finished finished{root / "out", root / "photo.png", {}};
  fs::create_directories(finished.dir);
  // These 26 bytes are the size quoted in the "an input touched" case.
  writeFile(finished.input, "stands in for a photograph");
  SurveyOptions& options = finished.options;
  options.inputs = {finished.input.string(), "pattern:checker:8x8"};
  options.methods = {Method::Bresenham, Method::CvArea};
  options.scales = {10, 50};
  options.shard = Shard{1, 2};
  options.outDir = finished.dir.string();
  options.resume = true;
  // 17 bytes, of which the header line is 10; the "results.csv cut" case expects both numbers in
  // the message.
  writeFile(finished.dir / "results.csv", "image,...\nrecord\n");
  // The input and results.csv must be on disk by now, since the manifest describes them as they
  // stand; survey.json itself is written last.
  SurveyManifest manifest = manifestFor(options);
  // An index into options.inputs: 1 is the checker pattern, which the complete case expects back
  // by name.
  manifest.failedInputs = {1};
  manifest.files = surveyFilesIn(options.outDir, false, options.measures);
  writeFile(finished.dir / kManifestFileName, manifestText(manifest));
  return finished;
}

// Each case starts from the same finished shard, makes one change and checks both the verdict and
// part of its message.
TEST(FinishedSurvey, TellsCompleteForeignAndIncompleteApart) {
  using Kind = FinishedSurvey::Kind;
  struct Case {
    const char* label;
    std::function<void(Finished&)> change;
    Kind kind;
    // Only a part of the message; an empty string matches whatever text comes back, so the None
    // case checks the kind alone.
    std::string says;
  };
  // A different job count still counts as the same survey, while other scales, another shard or a
  // changed input do not. Scales are reported with neighbours joined, so 10, 50 and 51 read as
  // 10,50-51.
  const Case cases[] = {
      {"as written", [](Finished&) {}, Kind::Complete,
       "is complete: nothing was run and nothing changed. Its files are in "},
      {"other jobs", [](Finished& f) { f.options.jobs = 7; }, Kind::Complete, "is complete"},
      {"no survey.json", [](Finished& f) { fs::remove(f.dir / kManifestFileName); }, Kind::None, ""},
      {"other scales", [](Finished& f) { f.options.scales = {10, 50, 51}; }, Kind::Foreign,
       "survey.json is of another survey: its scales are 10,50, not 10,50-51; nothing was changed"},
      {"another shard", [](Finished& f) { f.options.shard = Shard{0, 2}; }, Kind::Foreign,
       "its shard is 1/2, not 0/2"},
      {"an input touched",
       [](Finished& f) {
         // Moves only the modification time, leaving the size at 26 bytes, so the time alone must
         // be enough to refuse the survey.
         fs::last_write_time(f.input, fs::last_write_time(f.input) + std::chrono::seconds(1));
       },
       Kind::Foreign, "photo.png has changed since (then 26 bytes, modified "},
      {"not a manifest", [](Finished& f) { writeFile(f.dir / kManifestFileName, "{\"inputs\": 3}"); },
       Kind::Foreign, "survey.json is not a survey manifest; nothing was changed"},
      {"results.csv cut", [](Finished& f) { writeFile(f.dir / "results.csv", "image,...\n"); },
       Kind::Incomplete, "is not whole (results.csv is now 10 bytes, not 17); starting afresh"},
      {"results.csv gone", [](Finished& f) { fs::remove(f.dir / "results.csv"); },
       Kind::Incomplete, "(results.csv is missing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew in every pass: the folder's name is the same for the whole test, and its removal
    // at the end of the pass keeps one case's change from the next.
    TempDirectory root;
    Finished finished = finishedShard(root.path());
    c.change(finished);
    const FinishedSurvey found = findFinishedSurvey(finished.options);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_NE(found.text.find(c.says), std::string::npos) << found.text;
    if (c.kind == Kind::Complete) {
      EXPECT_NE(found.text.find(": results.csv, survey.json"), std::string::npos) << found.text;
      EXPECT_EQ(found.failedInputs, std::vector<std::string>{"pattern:checker:8x8"});
    }
  }
}

TEST(FinishedSurvey, AnOlderSurveyJsonReadsAsBeforeAndIsStartedAfresh) {
  TempDirectory root;
  Finished finished = finishedShard(root.path());
  // Replaces only survey.json; results.csv stays whole. This text has no record of what was asked
  // and no file list, so both must read back as empty below.
  writeFile(finished.dir / kManifestFileName,
            R"({"inputs": ["a.png", "b.png"], "methods": ["bresenham"], "scales": [10, 20],)"
            R"( "shard": {"index": 1, "count": 2}, "failed_inputs": [1]})");
  const SurveyManifest old = readManifest((finished.dir / kManifestFileName).string());
  EXPECT_EQ(old.inputs, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(old.scales, (std::vector<int>{10, 20}));
  EXPECT_EQ(old.shard.index, 1);
  EXPECT_EQ(old.failedInputs, std::vector<int>{1});
  EXPECT_TRUE(old.asked.is_null());
  EXPECT_TRUE(old.files.empty());
  const FinishedSurvey found = findFinishedSurvey(finished.options);
  // Its inputs differ from those in the options, yet the result is Incomplete rather than Foreign,
  // because nothing recorded says what was asked.
  EXPECT_EQ(found.kind, FinishedSurvey::Kind::Incomplete);
  EXPECT_NE(found.text.find("does not say what was asked"), std::string::npos) << found.text;
}

}  // namespace
