// The journal read back after a cut at every byte: the whole records before
// the cut are resumed, the rest is cut off, and what is added after them
// reads back in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fnv_hash.h"
#include "journal.h"
#include "output_file.h"
#include "temp_directory.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

SurveyOptions smallSurvey(const std::filesystem::path& out) {
  SurveyOptions options;
  options.inputs = {"pattern:checker:8x8", "pattern:zoneplate:16x16"};
  options.methods = {Method::Bresenham, Method::CvArea};
  options.scales = {10, 50, 100};
  options.outDir = out.string();
  return options;
}

const Journal::Message kQuiet = [](const std::string&) {};

struct Held {
  long long item;
  std::string record;
};

// Items may be missing between records (an input that could not be read);
// a record may hold a line end inside quotes.
const std::vector<Held> kRecords = {
    {0, "pattern:checker:8x8,8,8,bresenham,10\n"},
    {1, "pattern:checker:8x8,8,8,bresenham,50\n"},
    {2, "\"a,\"\"quoted\"\"\nname\",8,8,bresenham,100\n"},
    {6, "pattern:zoneplate:16x16,16,16,bresenham,10\n"},
    {9, "pattern:zoneplate:16x16,16,16,cv-area,10\n"},
};

TEST(Journal, CutAtEveryByteResumesTheWholeRecordsBeforeTheCut) {
  TempDirectory dir;
  SurveyOptions options = smallSurvey(dir.path());
  std::vector<size_t> ends;  // of the header, then of each record
  {
    Journal journal(options, kQuiet);
    ends.push_back(std::filesystem::file_size(journal.path()));
    for (const Held& held : kRecords) {
      journal.add(held.item, held.record);
      journal.sync();
      ends.push_back(std::filesystem::file_size(journal.path()));
    }
  }
  const std::filesystem::path path = dir.path() / kJournalFileName;
  const std::string whole = readFile(path);
  options.resume = true;
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    writeFile(path, whole.substr(0, cut));
    Journal journal(options, kQuiet);
    // Within the header nothing is kept: the journal starts afresh.
    const size_t kept =
        cut < ends[0] ? 0 : std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin() - 1;
    ASSERT_EQ(journal.recordsResumed(), static_cast<long long>(kept));
    ASSERT_EQ(journal.firstItemToRun(), kept == 0 ? 0 : kRecords[kept - 1].item + 1);
    EXPECT_EQ(journal.resumedInput(1), kept >= 4);
    journal.add(10, "next\n");
    OutputFile out((dir.path() / "copy").string());
    journal.copyRecordsTo(out);
    out.commit();
    std::string expected;
    for (size_t k = 0; k < kept; ++k) expected += kRecords[k].record;
    ASSERT_EQ(readFile(dir.path() / "copy"), expected + "next\n");
  }
}

TEST(Journal, GarbageAfterTheLastWholeRecordIsCutOff) {
  TempDirectory dir;
  SurveyOptions options = smallSurvey(dir.path());
  {
    Journal journal(options, kQuiet);
    for (const Held& held : kRecords) journal.add(held.item, held.record);
  }
  const std::filesystem::path path = dir.path() / kJournalFileName;
  const std::string whole = readFile(path);
  const std::string tails[] = {
      std::string(300, '\0'),                   // a power loss's zeroed blocks
      "11 5 0123456789abcdef\nwrong",           // a record whose hash does not match
      // A whole record, but of an item before the last.
      "3 5 " + hashText(fnv1a64(std::string("early"), fnv1a64(std::string("3")))) + "\nearly",
  };
  options.resume = true;
  for (const std::string& tail : tails) {
    writeFile(path, whole + tail);
    Journal journal(options, kQuiet);
    EXPECT_EQ(journal.recordsResumed(), static_cast<long long>(kRecords.size()));
    EXPECT_EQ(journal.firstItemToRun(), 10);
    EXPECT_EQ(std::filesystem::file_size(path), whole.size());
  }
}

}  // namespace
