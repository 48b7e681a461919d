// Progress of a survey on stderr: a bar with items done, rate and time left
// on a terminal, a line per finished input otherwise, nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// 5988 as "5,988".
std::string withThousands(long long n);

class Progress {
 public:
  enum class Style { Bar, Lines, Quiet };
  static Style styleFor(bool quiet);  // Bar when stderr is a terminal

  Progress(Style style, int64_t totalItems, int inputCount);
  // Counts `items` finished by an earlier run as done, apart from the rate,
  // and says so.
  void resumed(int64_t items);
  void itemDone();
  void inputDone(int inputIndex, const std::string& input, int64_t items);
  // Prints a message on a line of its own, clear of the bar.
  void message(const std::string& text);
  void finish();

 private:
  void drawBar(bool force);

  Style style_;
  int64_t total_;
  int inputCount_;
  int64_t done_ = 0;
  int64_t resumed_ = 0;
  bool barShown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};
