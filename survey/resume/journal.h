// DIR/journal: what a run was asked, then the records of the items it has
// finished, in the canonical order, so that an interrupted run can go on
// where it stopped. Each record carries its item's index, its length and a
// hash, and the file is synced about once a second: a crash or a power loss
// loses at most the last batch, and a reader takes the records up to the
// last whole one.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "output_file.h"
#include "survey_options.h"

inline constexpr const char* kJournalFileName = "journal";

// The journal in DIR is not this run's (another survey, or not a journal):
// the message says what differs. Nothing has been changed.
struct JournalRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Journal {
 public:
  using Message = std::function<void(const std::string&)>;

  // With options.resume, goes on from the journal in options.outDir (its
  // whole records; a torn last one is cut off); otherwise, or when there is
  // none, starts a new one, saying through `message` when it replaces one.
  // Throws JournalRefused, or std::runtime_error when it cannot be written.
  Journal(const SurveyOptions& options, const Message& message);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  long long recordsResumed() const { return resumed_; }
  long long records() const { return resumed_ + added_; }
  // The canonical index of the first item after the records resumed.
  long long firstItemToRun() const { return firstItemToRun_; }
  // Whether the records resumed include one of input `index`.
  bool resumedInput(int index) const { return resumedInputs_.count(index) != 0; }
  const std::string& path() const { return path_; }
  // The inputs as the journal names them: those of the run that started it,
  // which its records hold, however this run spelt the same files.
  const std::vector<std::string>& inputNames() const { return inputNames_; }

  // Appends the record of item `item`; syncs when a batch is due. Throws
  // std::runtime_error when the journal cannot be written (a full disk).
  void add(long long item, const std::string& record);
  void sync();
  // Every record, in order, into `out`.
  void copyRecordsTo(OutputFile& out);
  // Once the final files are in place.
  void remove();

  // Time spent writing, syncing and reading back the journal, and the syncs.
  double secondsSpent() const { return std::chrono::duration<double>(spent_).count(); }
  int syncs() const { return syncs_; }

 private:
  void startAfresh(const std::string& asked);
  void write(const std::string& text);
  void flushAndSync();

  std::string folder_;
  std::string path_;
  std::FILE* stream_ = nullptr;
  long long resumed_ = 0;
  long long added_ = 0;
  long long firstItemToRun_ = 0;
  std::set<int> resumedInputs_;
  std::vector<std::string> inputNames_;
  std::chrono::steady_clock::time_point lastSync_;
  std::chrono::steady_clock::duration spent_{};
  int syncs_ = 0;
};
