/*
 * Reports a survey's progress on stderr in the style chosen at construction. Finished items
 * advance the count and, in the bar style, redraw the bar; finished inputs print a line in the
 * line style. Messages are printed in every style, erasing a shown bar first and drawing it again
 * after. finish ends the bar's line so that later output starts on a new one.
 */
#include "progress.h"

#include <cstdio>

#include <unistd.h>

namespace {

std::string clock(double seconds) {
  // Rounds to the nearest second: 3725.6 becomes 3726 and prints as 1:02:06.
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

}  // namespace

std::string withThousands(long long n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains, but not right after a minus sign:
    // -123 stays whole and -1234 becomes -1,234.
    if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

Progress::Style Progress::styleFor(bool quiet) {
  if (quiet) return Style::Quiet;
  return isatty(STDERR_FILENO) ? Style::Bar : Style::Lines;
}

Progress::Progress(Style style, int64_t totalItems, int inputCount)
    : style_(style), total_(totalItems), inputCount_(inputCount),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void Progress::resumed(int64_t items) {
  done_ = resumed_ = items;
  message("scale-survey: " + withThousands(items) + " of " + withThousands(total_) +
          " items done before; resuming");
}

void Progress::itemDone() {
  ++done_;
  // The last item forces a draw, so that the time limit in drawBar cannot leave the bar short of
  // full.
  if (style_ == Style::Bar) drawBar(done_ == total_);
}

void Progress::inputDone(int inputIndex, const std::string& input, int64_t items) {
  if (style_ != Style::Lines) return;
  std::fprintf(stderr, "scale-survey: input %d/%d done, %lld items: %s\n", inputIndex + 1,
               inputCount_, static_cast<long long>(items), input.c_str());
}

void Progress::message(const std::string& text) {
  if (barShown_) std::fputs("\r\033[K", stderr);
  std::fprintf(stderr, "%s\n", text.c_str());
  if (barShown_) drawBar(true);
}

void Progress::finish() {
  if (barShown_) std::fputc('\n', stderr);
  barShown_ = false;
}

void Progress::drawBar(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Counts only this run's items: 500 done with 100 of them resumed, after 40 s, is 10/s, and a
  // total of 900 then leaves 40 s.
  const double rate = elapsed > 0 ? (done_ - resumed_) / elapsed : 0;
  const double left = rate > 0 ? (total_ - done_) / rate : 0;
  constexpr int kBarWidth = 30;
  const int filled = total_ > 0 ? static_cast<int>(kBarWidth * done_ / total_) : kBarWidth;
  std::string bar(filled, '#');
  bar.append(kBarWidth - filled, '.');
  std::fprintf(stderr, "\r[%s] %lld/%lld items  %.1f/s  %s left", bar.c_str(),
               static_cast<long long>(done_), static_cast<long long>(total_), rate,
               clock(left).c_str());
  std::fflush(stderr);
  barShown_ = true;
}
