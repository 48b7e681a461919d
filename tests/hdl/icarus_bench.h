// Runs the same beats through the core under Icarus Verilog: stream_bench.v,
// compiled once per channel count and pixels per clock, reads the beats
// from a file and writes the output beats to another; this side cuts them
// into frames at m_tuser, as StreamBench does.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream_bench.h"

// POSIX leaves this declaration to the program; it passes our environment on to vvp.
extern char** environ;

// Keeps nothing between runs but its parameters: each run has its own folder, files and vvp
// process. `run` takes the arguments the tests also give `StreamBench`, so the same test body can
// drive either.
class IcarusBench {
 public:
  // `compiled` is the vvp file of stream_bench.v for these parameters.
  IcarusBench(int channels, int pixelsPerBeat, std::string compiled)
      : channels_(channels), pixelsPerBeat_(pixelsPerBeat), compiled_(std::move(compiled)) {}

  BenchRun run(const std::vector<StreamBeat>& beats, const std::vector<StreamFrame>& frames,
               Stalls stalls, uint64_t seed, uint64_t clockLimit) {
    // `mkdtemp` writes the chosen name over the Xs, so this must be a writable array, not a
    // pointer to a literal.
    char folder[] = "/tmp/icarus-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
    const std::string beatsPath = std::string(folder) + "/beats";
    const std::string outPath = std::string(folder) + "/out";
    {
      // The enclosing block closes and so flushes the file before vvp opens it.
      std::ofstream file(beatsPath);
      // The longest line has 50 hex digits, 8 spaces and a newline, so it fits easily.
      char line[160];
      for (const StreamBeat& beat : beats) {
        const StreamFrame& f = frames[beat.frame];
        // Each beat carries the sizes and thresholds of its frame, found through `beat.frame`. The
        // sizes are cut to 16 bits: 65535 passes unchanged, 65536 would become 0.
        std::snprintf(line, sizeof line, "%x %x %x %x %x %x %x %x %" PRIx64 "\n", beat.user ? 1 : 0,
                      beat.last ? 1 : 0, f.srcWidth & 0xffff, f.srcHeight & 0xffff,
                      f.dstWidth & 0xffff, f.dstHeight & 0xffff, f.widthThreshold,
                      f.heightThreshold, beat.data);
        file << line;
      }
    }
    // The seed is cut to 31 bits so that it stays non-negative in a signed 32-bit integer.
    const int status = simulate({"vvp", "-n", compiled_, "+beats=" + beatsPath, "+out=" + outPath,
                                 "+seed=" + std::to_string(seed & 0x7fffffff),
                                 "+valid=" + permille(stalls.validChance),
                                 "+ready=" + permille(stalls.readyChance),
                                 "+limit=" + std::to_string(clockLimit)});
    BenchRun result = parse(outPath);
    std::remove(beatsPath.c_str());
    std::remove(outPath.c_str());
    rmdir(folder);
    // Checked last, so that the files and the folder are already removed when it throws. `rmdir`
    // needs the folder empty, hence the order above.
    if (status != 0) throw std::runtime_error("vvp exited with status " + std::to_string(status));
    return result;
  }

 private:
  // Adding 0.5 rounds to nearest, so a product just under 700 does not become 699.
  static std::string permille(double chance) {
    return std::to_string(static_cast<int>(chance * 1000.0 + 0.5));
  }

  // `args[0]` is just the name the process sees; the program started is `HDL_VVP`. The pointers in
  // `argv` point into `args`, which outlives the call.
  static int simulate(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // `posix_spawn` returns the error number instead of setting `errno`, hence `strerror(error)`
    // below.
    const int error = posix_spawn(&pid, HDL_VVP, nullptr, nullptr, argv.data(), environ);
    if (error != 0) throw std::runtime_error(std::string("cannot run " HDL_VVP ": ") + strerror(error));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(strerror(errno)));
    // A process killed by a signal gives 128 plus its number, as in a shell: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  BenchRun parse(const std::string& path) const {
    BenchRun result;
    // Without an "end" line, as when vvp dies early or writes no file, the run counts as hung.
    result.hung = true;  // unless the bench says otherwise
    std::ifstream file(path);
    std::string line;
    OutputFrame* current = nullptr;
    while (std::getline(file, line)) {
      std::istringstream fields(line);
      if (line.rfind("end ", 0) == 0) {
        std::string word;
        int hung = 1;
        fields >> word >> result.clocks >> hung;
        result.hung = hung != 0;
        break;
      }
      uint64_t clock = 0;
      // Read as text, because a simulated bit may print as x or z, which a number could not hold.
      std::string user, last, data;
      fields >> clock >> user >> last >> data;
      // An unknown bit (x or z) on the output is a fault in itself.
      if (data.find_first_not_of("0123456789abcdef") != std::string::npos ||
          (user != "0" && user != "1") || (last != "0" && last != "1"))
        throw std::runtime_error("output beat with unknown bits at clock " + std::to_string(clock) +
                                 ": " + line);
      const uint64_t word = std::stoull(data, nullptr, 16);
      // Beats before the first tuser still open a frame, so stray output shows up in the results
      // instead of being lost.
      if (user == "1" || current == nullptr) {
        result.outputs.emplace_back();
        current = &result.outputs.back();
      }
      // The lowest byte is the first sample. With 3 channels and 2 pixels, 0x060504030201 gives 1
      // to 6; the largest case, 4 x 2, fills the 64 bits.
      for (int i = 0; i < channels_ * pixelsPerBeat_; ++i)
        current->bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
      current->lasts.push_back(last == "1");
      result.lastOutputClock = clock;
    }
    return result;
  }

  int channels_, pixelsPerBeat_;
  std::string compiled_;
};
