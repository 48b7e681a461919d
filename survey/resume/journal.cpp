/*
 * Keeps the records of finished items in an append-only file and picks them up again after an
 * interruption. The constructor scans what is there, then refuses it, replaces it, or cuts it back
 * to its last whole record and opens it for appending. Added records are synced in batches;
 * copying them out syncs first, then reads the file back through the same scan. Writer and scan
 * share one function for a record's head, so a record is checked by building its head again and
 * comparing. Removal closes the stream, so nothing may be added after it.
 */
#include "journal.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "fnv_hash.h"
#include "progress.h"
#include "survey_asked.h"

namespace {

const std::string kMagic = "scale-survey journal 1\n";
// Short enough to lose little, long enough that syncing costs little.
constexpr auto kSyncInterval = std::chrono::seconds(1);
// A longer length in a head ends the scan before the buffer is sized from it, so a damaged number
// cannot ask for a huge allocation.
constexpr long long kLongestRecord = 1 << 20;
constexpr size_t kLongestAsked = size_t{1} << 30;

// A short write may leave errno at 0, which would read as success; EIO stands in for it.
std::runtime_error failure(const std::string& what, const std::string& path, int error) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(error != 0 ? error : EIO));
}

// Adds the time of its scope to a total.
class Timed {
 public:
  explicit Timed(std::chrono::steady_clock::duration& total)
      : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~Timed() { total_ += std::chrono::steady_clock::now() - start_; }

 private:
  std::chrono::steady_clock::duration& total_;
  std::chrono::steady_clock::time_point start_;
};

// "ITEM LENGTH HASH\n" before each record.
std::string recordHead(long long item, const std::string& record) {
  // The record's hash goes on from the hash of the index, so a record found under another item's
  // index does not match either.
  return std::to_string(item) + " " + std::to_string(record.size()) + " " +
         hashText(fnv1a64(record, fnv1a64(std::to_string(item)))) + "\n";
}

// A line, its '\n' included, of at most `limit` characters; false when the
// stream ends before the '\n' or the line runs past the limit.
bool readLine(std::istream& in, std::string& line, size_t limit) {
  line.clear();
  for (int c; line.size() < limit && (c = in.get()) != EOF;) {
    line += static_cast<char>(c);
    if (c == '\n') return true;
  }
  // What was read stays in `line`; scanJournal needs it to tell a cut first line from another
  // file's text.
  return false;
}

enum class Header { Whole, Torn, Foreign };

struct Scan {
  // Torn until both header lines have been read, so a return in between needs to set nothing.
  Header header = Header::Torn;
  std::string asked;         // the JSON line, without its '\n'
  long long wholeBytes = 0;  // of the header and the whole records
  long long records = 0;
};

// Reads the header, then the records while they are whole, in ascending
// order and taken by `onRecord` (which returns false to stop at a record).
Scan scanJournal(std::istream& in,
                 const std::function<bool(long long, const std::string&)>& onRecord) {
  Scan scan;
  std::string line;
  if (!readLine(in, line, kMagic.size())) {
    // An empty file, or one that ends after "scale-sur", is a prefix of the magic line and so
    // counts as torn; other text makes it foreign.
    scan.header = kMagic.compare(0, line.size(), line) == 0 ? Header::Torn : Header::Foreign;
    return scan;
  }
  if (line != kMagic) return scan.header = Header::Foreign, scan;
  if (!readLine(in, line, kLongestAsked)) return scan;
  scan.header = Header::Whole;
  scan.asked = line.substr(0, line.size() - 1);
  scan.wholeBytes = static_cast<long long>(kMagic.size() + line.size());
  std::string record;
  // Starting `last` at -1 lets item 0 through and refuses negative indexes. The limit of 64 is
  // ample for two numbers, 16 hash digits and the separators.
  for (long long last = -1; readLine(in, line, 64);) {
    long long item = -1, length = -1;
    if (std::sscanf(line.c_str(), "%lld %lld", &item, &length) != 2 || item <= last ||
        length < 0 || length > kLongestRecord)
      break;
    record.resize(static_cast<size_t>(length));
    // Comparing the rebuilt head with the line read checks index, length, hash and spacing at
    // once. onRecord comes last, so it sees whole records only.
    if (!in.read(record.data(), length) || recordHead(item, record) != line ||
        !onRecord(item, record))
      break;
    last = item;
    ++scan.records;
    // Counted only once the record is taken, so wholeBytes ends just before the first record that
    // was torn or turned down.
    scan.wholeBytes += static_cast<long long>(line.size()) + length;
  }
  return scan;
}

// So that a file created or renamed in it stays after a power loss.
void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

Journal::Journal(const SurveyOptions& options, const Message& message)
    : folder_(options.outDir),
      path_(options.outDir + "/" + kJournalFileName),
      inputNames_(options.inputs) {
  const std::string asked = surveyAsked(options).dump();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    startAfresh(asked);
    return;
  }
  const auto perInput = static_cast<long long>(options.methods.size() * options.scales.size());
  const long long total = perInput * static_cast<long long>(options.inputs.size());
  long long lastItem = -1;
  // Items number input by input: with 2 methods and 10 scales, perInput is 20 and item 45 belongs
  // to input 2. An index past the total or of another shard ends the scan there. With no methods
  // or scales the total is 0, and the first test returns before the division.
  const Scan scan = scanJournal(in, [&](long long item, const std::string&) {
    if (item >= total || item % options.shard.count != options.shard.index) return false;
    resumedInputs_.insert(static_cast<int>(item / perInput));
    lastItem = item;
    return true;
  });
  in.close();
  // The scan has run even though its records are not wanted, because the message gives their
  // number. The inputs it collected must be cleared, or resumedInput() would answer for records
  // that are gone.
  if (!options.resume) {
    message("scale-survey: starting afresh, replacing the journal of an unfinished run in " +
            path_ + " (" + withThousands(scan.records) + " items; --resume would go on from it)");
    resumedInputs_.clear();
    startAfresh(asked);
    return;
  }
  const std::string keep = "; nothing was changed. Run without --resume to start afresh, "
                           "replacing it, or give another --out";
  if (scan.header == Header::Foreign)
    throw JournalRefused(path_ + " is not a survey journal" + keep);
  if (scan.header == Header::Torn) {
    message("scale-survey: " + path_ +
            " was cut short before its first record; starting from the beginning");
    startAfresh(asked);
    return;
  }
  std::string difference;
  try {
    // Both sides are parsed from dumped text, so they compare as the same kind of JSON. The catch
    // also covers a header that parses but holds values of the wrong type.
    const nlohmann::json then = nlohmann::json::parse(scan.asked);
    difference = askedDifference(then, nlohmann::json::parse(asked));
    if (difference.empty()) inputNames_ = askedInputNames(then);
  } catch (const nlohmann::json::exception&) {
    difference = "its header is not that of a survey";
  }
  if (!difference.empty())
    throw JournalRefused(path_ + " is of another survey: " + difference + keep);

  // The file is cut only after the refusals above, which promise that nothing was changed, and
  // before it is opened, so that the next record follows the last whole one directly.
  if (std::filesystem::file_size(path_) > static_cast<std::uintmax_t>(scan.wholeBytes)) {
    message("scale-survey: the last record of " + path_ +
            " was torn; going on from the one before it");
    if (truncate(path_.c_str(), scan.wholeBytes) != 0) throw failure("cannot cut", path_, errno);
  }
  stream_ = std::fopen(path_.c_str(), "ab");
  if (stream_ == nullptr) throw failure("cannot write", path_, errno);
  resumed_ = scan.records;
  // With no records resumed this is 0. In a sharded run the index may belong to another shard: it
  // marks where to go on from, not an item of this shard.
  firstItemToRun_ = lastItem + 1;
  // Without this the clock's epoch would count as the last sync, and the first add() would most
  // likely sync at once.
  lastSync_ = std::chrono::steady_clock::now();
}

Journal::~Journal() {
  // The stream is null after remove(). Closing it passes on what stdio still buffers, but does not
  // sync it.
  if (stream_ != nullptr) std::fclose(stream_);
}

void Journal::startAfresh(const std::string& asked) {
  // Opening with "wb" empties an old journal. The header is synced before any record is added, and
  // the folder after it, so that the new name lasts too.
  stream_ = std::fopen(path_.c_str(), "wb");
  if (stream_ == nullptr) throw failure("cannot create", path_, errno);
  write(kMagic + asked + "\n");
  flushAndSync();
  syncFolder(folder_);
}

void Journal::write(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
    throw failure("cannot write", path_, errno);
}

void Journal::add(long long item, const std::string& record) {
  Timed timed(spent_);
  write(recordHead(item, record) + record);
  ++added_;
  // The time is looked at only when a record is added; records written after the last batch wait
  // for the next add() or an explicit sync().
  if (std::chrono::steady_clock::now() - lastSync_ >= kSyncInterval) flushAndSync();
}

void Journal::sync() {
  Timed timed(spent_);
  flushAndSync();
}

void Journal::flushAndSync() {
  errno = 0;
  // The order matters: fflush hands stdio's buffer to the kernel, and fdatasync can only bring to
  // disk what the kernel already has.
  if (std::fflush(stream_) != 0 || fdatasync(fileno(stream_)) != 0)
    throw failure("cannot write", path_, errno);
  lastSync_ = std::chrono::steady_clock::now();
  ++syncs_;
}

void Journal::copyRecordsTo(OutputFile& out) {
  // The reader below opens the file anew and would miss records still in stdio's buffer. sync()
  // times itself, so the timer here starts after it and counts nothing twice.
  sync();
  Timed timed(spent_);
  std::ifstream in(path_, std::ios::binary);
  long long copied = 0;
  scanJournal(in, [&](long long, const std::string& record) {
    out.write(record);
    ++copied;
    return true;
  });
  // The scan stops quietly at a damaged record; comparing with the number resumed and added turns
  // that into an error instead of a short output.
  if (copied != records())
    throw std::runtime_error(path_ + " holds " + withThousands(copied) + " whole records, not " +
                             withThousands(records()));
}

void Journal::remove() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  // The final files' renames must land before the journal goes.
  syncFolder(folder_);
  // A journal that is already gone is as good as removed.
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) throw failure("cannot remove", path_, errno);
}
