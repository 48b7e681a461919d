/*
 * Puts the outputs of sharded survey runs back together in one folder. mergeShards opens each
 * shard folder, checks that the shards form one survey, orders them by index, interleaves their
 * records back into canonical order, then makes the reports and writes the manifest last. The
 * result streams are opened and read past their header in openShards, and mergeRecords reads on
 * from there, so these steps run once and in that order. A mismatch throws Refusal, which
 * mergeShards turns into a message and kMergeRefused; other exceptions pass on to its caller.
 */
#include "merge.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include "journal.h"
#include "manifest.h"
#include "measure_columns.h"
#include "output_file.h"
#include "results_csv.h"
#include "survey_files.h"
#include "survey_reports.h"
#include "views.h"

namespace {

// A refusal: the shards do not make one survey.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ShardFiles {
  std::string dir;
  SurveyManifest manifest;
  std::unique_ptr<std::ifstream> results;
  std::string header;     // results.csv's first line: the measured columns
  size_t columns;
  std::set<int> failed;  // inputs it could not read, so holds no records of
};

std::vector<ShardFiles> openShards(const std::vector<std::string>& shardDirs) {
  std::vector<ShardFiles> shards;
  for (const std::string& dir : shardDirs) {
    SurveyManifest manifest;
    // Tested before the manifest is read, so that an unfinished run is refused with its remedy and
    // not just with a failed read.
    if (!std::filesystem::exists(dir + "/" + kManifestFileName) &&
        std::filesystem::exists(dir + "/" + kJournalFileName))
      throw Refusal(dir + " holds only the journal of an unfinished run: run its shard again "
                    "with --resume");
    try {
      manifest = readManifest(dir + "/" + kManifestFileName);
    } catch (const std::runtime_error& error) {
      throw Refusal(error.what());
    }
    auto results = std::make_unique<std::ifstream>(dir + "/results.csv", std::ios::binary);
    std::vector<std::string> fields;
    std::string header;
    // Reading the header here leaves the stream at the first record. The header keeps its newline
    // because it is later copied as it stands into the merged file; without one, the first record
    // would run on into it.
    if (!*results || !readCsvRecord(*results, fields, header) || header.empty() ||
        header.back() != '\n' || !measuresOfHeader(header.substr(0, header.size() - 1)))
      throw Refusal(dir + " holds no results.csv of a survey");
    const std::set<int> failed(manifest.failedInputs.begin(), manifest.failedInputs.end());
    // Checked here because mergeShards later uses these numbers to index the merged inputs.
    for (const int input : failed)
      if (input < 0 || input >= static_cast<int>(manifest.inputs.size()))
        throw Refusal(dir + "/" + kManifestFileName + " names an input that it does not hold");
    shards.push_back({dir, std::move(manifest), std::move(results), header, fields.size(), failed});
  }
  return shards;
}

// The shards must be of one survey, in N shards, each index once.
std::vector<ShardFiles*> orderedShards(std::vector<ShardFiles>& shards) {
  // The first shard given sets what the others are compared with: the survey, the columns and the
  // shard count N.
  const SurveyManifest& first = shards.front().manifest;
  const int count = first.shard.count;
  std::vector<ShardFiles*> byIndex(static_cast<size_t>(count), nullptr);
  for (ShardFiles& shard : shards) {
    if (!sameSurvey(first, shard.manifest))
      throw Refusal(shard.dir + " belongs to another survey than " + shards.front().dir);
    if (shard.header != shards.front().header)
      throw Refusal(shard.dir + " measured other columns than " + shards.front().dir);
    if (shard.manifest.shard.index < 0 || shard.manifest.shard.index >= count)
      throw Refusal(shard.dir + " names no shard of " + std::to_string(count));
    // A reference into byIndex, so that filling the slot below also marks the index as taken; null
    // means not seen yet.
    ShardFiles*& slot = byIndex[static_cast<size_t>(shard.manifest.shard.index)];
    if (slot != nullptr)
      throw Refusal("shard " + std::to_string(shard.manifest.shard.index) + "/" +
                    std::to_string(count) + " is given twice: " + slot->dir + " and " + shard.dir);
    // Points into the caller's vector, which must neither grow nor go away while the ordered list
    // is in use.
    slot = &shard;
  }
  // Gathers all the gaps before refusing: with shards 0 and 2 of 3 given, the message ends in
  // "1/3".
  std::string missing;
  for (int k = 0; k < count; ++k)
    if (byIndex[static_cast<size_t>(k)] == nullptr)
      missing += (missing.empty() ? "" : ", ") + std::to_string(k) + "/" + std::to_string(count);
  if (!missing.empty()) throw Refusal("shards missing: " + missing);
  return byIndex;
}

// Walks the canonical order, taking each item's record from its shard.
void mergeRecords(const std::vector<ShardFiles*>& shards, const std::set<int>& failed,
                  OutputFile& out) {
  const SurveyManifest& survey = shards.front()->manifest;
  const long long methods = static_cast<long long>(survey.methods.size());
  const long long scales = static_cast<long long>(survey.scales.size());
  const long long total = static_cast<long long>(survey.inputs.size()) * methods * scales;
  const long long count = static_cast<long long>(shards.size());
  std::vector<std::string> fields;
  std::string text;
  for (long long item = 0; item < total; ++item) {
    // Items count through scales fastest, then methods, then inputs, and go to the shards in turn.
    // With 2 methods, 3 scales and 5 shards, item 8 comes from shard 8 % 5 = 3 and is input 8 / 6
    // = 1, method 8 / 3 % 2 = 0, scale 8 % 3 = 2.
    ShardFiles& shard = *shards[static_cast<size_t>(item % count)];
    const int input = static_cast<int>(item / (methods * scales));
    if (shard.failed.count(input) != 0) continue;  // the shard has no record of it
    // The field count is compared before any field is indexed. Matching image, method and scale
    // catches a lost or swapped record at the first item where the stream is out of step.
    if (!readCsvRecord(*shard.results, fields, text) || fields.size() != shard.columns ||
        fields[kImageColumn] != survey.inputs[static_cast<size_t>(input)] ||
        fields[kMethodColumn] != survey.methods[static_cast<size_t>(item / scales % methods)] ||
        fields[kScaleColumn] != std::to_string(survey.scales[static_cast<size_t>(item % scales)]))
      throw Refusal(shard.dir + "/results.csv does not hold the records its survey.json names");
    // An input that failed in another shard is still read from this one, to keep its stream in
    // step, but is left out, so that no input appears with only part of its records.
    if (failed.count(input) == 0) out.write(text);
  }
  // Each stream must now be at its end; a further record means that the file and its manifest
  // disagree.
  for (ShardFiles* shard : shards)
    if (readCsvRecord(*shard->results, fields, text))
      throw Refusal(shard->dir + "/results.csv holds more records than its survey.json names");
}

void report(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

}  // namespace

int mergeShards(const std::string& outDir, const std::vector<std::string>& shardDirs, int jobs,
                const std::optional<std::vector<int>>& viewScales) {
  std::vector<ShardFiles> shards;
  std::vector<ShardFiles*> ordered;
  try {
    shards = openShards(shardDirs);
    ordered = orderedShards(shards);
  } catch (const Refusal& refusal) {
    report(std::string("scale-survey merge: ") + refusal.what());
    return kMergeRefused;
  }
  SurveyManifest merged = ordered.front()->manifest;
  // The union over the shards: one shard failing to read an input drops it from the whole result.
  // The set also keeps the merged list ascending and without repeats.
  std::set<int> failed;
  for (const ShardFiles* shard : ordered)
    failed.insert(shard->manifest.failedInputs.begin(), shard->manifest.failedInputs.end());
  merged.shard = Shard{};
  merged.failedInputs.assign(failed.begin(), failed.end());
  for (const int input : failed)
    report("scale-survey merge: " + merged.inputs[static_cast<size_t>(input)] +
           " could not be read in some shard; its records are left out");

  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  // The old manifest goes before any output is replaced and the new one comes last, so that a
  // merge stopped midway does not leave an old manifest beside new files.
  std::filesystem::remove(outDir + "/" + kManifestFileName, error);
  // A refusal in here leaves before commit, so the temporary file is deleted and an earlier
  // results.csv stays as it was.
  try {
    OutputFile results(outDir + "/results.csv");
    results.write(ordered.front()->header);
    mergeRecords(ordered, failed, results);
    results.commit();
  } catch (const Refusal& refusal) {
    report(std::string("scale-survey merge: ") + refusal.what());
    return kMergeRefused;
  }
  writeSurveyReports(outDir, merged, viewScales, jobs, report);
  // What an unsharded run of the same survey asks: the shards' but for the
  // shard, when they all say the same (none from older builds, nor from
  // runs of other builds or on inputs changed in between).
  const auto besidesShard = [](nlohmann::ordered_json asked) {
    if (asked.is_object()) asked.erase("shard");
    return asked;
  };
  // A copy taken before the loop, which may set merged.asked to null while later shards are still
  // to be compared.
  const nlohmann::ordered_json asked = besidesShard(merged.asked);
  for (const ShardFiles* shard : ordered)
    if (asked.is_null() || besidesShard(shard->manifest.asked) != asked) merged.asked = nullptr;
  if (!merged.asked.is_null()) merged.asked["shard"] = {{"index", 0}, {"count", 1}};
  merged.views = viewScales.value_or(defaultViewScales(merged.scales));
  const std::string header = ordered.front()->header;
  // Has to follow the reports, since it takes the sizes of the files on disk.
  merged.files = surveyFilesIn(outDir, true,
                               *measuresOfHeader(header.substr(0, header.size() - 1)));
  writeFileAtomically(outDir + "/" + kManifestFileName, manifestText(merged));
  return failed.empty() ? 0 : 1;
}
