// Drives a verilated bresenham_scaler_stream: frames of beats in, with
// random gaps on s_tvalid and random m_tready, and the output cut into
// frames at m_tuser.
#pragma once

#include <verilated.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct StreamFrame {
  int srcWidth = 1, srcHeight = 1, dstWidth = 1, dstHeight = 1;
  uint16_t widthThreshold = 0, heightThreshold = 0;
  std::vector<uint8_t> pixels;  // srcWidth x srcHeight interleaved pixels
};

struct StreamBeat {
  uint64_t data;
  bool user, last;
  std::size_t frame;  // index of the frame whose sizes go with the beat
};

struct OutputFrame {
  std::vector<uint8_t> bytes;
  std::vector<bool> lasts;  // m_tlast of each beat
};

struct Stalls {
  double validChance = 1.0;  // of offering the next beat on a clock
  double readyChance = 1.0;  // of m_tready on a clock
};

struct BenchRun {
  std::vector<OutputFrame> outputs;
  uint64_t clocks = 0;
  uint64_t lastOutputClock = 0;  // the clock of the last output beat
  bool hung = false;  // ran out of clocks
};

// The beats of a frame, in order; pixelsPerBeat pixels of `channels`
// samples each, pixel 0 and channel 0 in the low bits.
inline std::vector<StreamBeat> beatsOf(const StreamFrame& frame, int channels, int pixelsPerBeat,
                                       std::size_t index) {
  std::vector<StreamBeat> beats;
  const int beatBytes = channels * pixelsPerBeat;
  const int perRow = frame.srcWidth / pixelsPerBeat;
  for (int y = 0; y < frame.srcHeight; ++y)
    for (int b = 0; b < perRow; ++b) {
      const uint8_t* bytes =
          frame.pixels.data() + (static_cast<std::size_t>(y) * perRow + b) * beatBytes;
      uint64_t data = 0;
      for (int i = 0; i < beatBytes; ++i) data |= static_cast<uint64_t>(bytes[i]) << (8 * i);
      beats.push_back({data, y == 0 && b == 0, b == perRow - 1, index});
    }
  return beats;
}

template <typename Model>
class StreamBench {
 public:
  StreamBench(int channels, int pixelsPerBeat)
      : channels_(channels), pixelsPerBeat_(pixelsPerBeat), context_(new VerilatedContext),
        model_(new Model(context_.get(), "scaler")) {
    model_->rst = 1;
    model_->s_tvalid = 0;
    model_->m_tready = 0;
    for (int i = 0; i < 4; ++i) tick();
    model_->rst = 0;
  }

  // Streams the beats (whose sizes come from `frames`) and collects the
  // output until it has been quiet for a while after the last beat.
  BenchRun run(const std::vector<StreamBeat>& beats, const std::vector<StreamFrame>& frames,
               Stalls stalls, uint64_t seed, uint64_t clockLimit) {
    BenchRun result;
    std::mt19937_64 random(seed);
    std::bernoulli_distribution offer(stalls.validChance), ready(stalls.readyChance);
    std::size_t next = 0;
    bool offered = false;
    uint64_t quiet = 0;
    OutputFrame* current = nullptr;
    while (result.clocks < clockLimit) {
      // AXI: an offered beat stays offered until it is taken.
      if (!offered && next < beats.size() && offer(random)) offered = true;
      model_->s_tvalid = offered;
      if (next < beats.size()) {
        const StreamBeat& beat = beats[next];
        const StreamFrame& frame = frames[beat.frame];
        model_->s_tdata = beat.data;
        model_->s_tuser = beat.user;
        model_->s_tlast = beat.last;
        model_->src_width = static_cast<uint16_t>(frame.srcWidth);
        model_->src_height = static_cast<uint16_t>(frame.srcHeight);
        model_->dst_width = static_cast<uint16_t>(frame.dstWidth);
        model_->dst_height = static_cast<uint16_t>(frame.dstHeight);
        model_->width_threshold = frame.widthThreshold;
        model_->height_threshold = frame.heightThreshold;
      }
      model_->m_tready = ready(random);
      model_->clk = 0;
      model_->eval();
      const bool taken = model_->s_tvalid && model_->s_tready;
      const bool given = model_->m_tvalid && model_->m_tready;
      if (given) {
        if (model_->m_tuser || current == nullptr) {
          result.outputs.emplace_back();
          current = &result.outputs.back();
        }
        const uint64_t data = model_->m_tdata;
        for (int i = 0; i < channels_ * pixelsPerBeat_; ++i)
          current->bytes.push_back(static_cast<uint8_t>(data >> (8 * i)));
        current->lasts.push_back(model_->m_tlast);
        result.lastOutputClock = result.clocks;
      }
      tick();
      ++result.clocks;
      if (taken) {
        ++next;
        offered = false;
      }
      quiet = given || next < beats.size() ? 0 : quiet + 1;
      if (quiet > 4000) return result;
    }
    result.hung = true;
    return result;
  }

 private:
  void tick() {
    model_->clk = 0;
    model_->eval();
    model_->clk = 1;
    model_->eval();
  }

  int channels_, pixelsPerBeat_;
  std::unique_ptr<VerilatedContext> context_;
  std::unique_ptr<Model> model_;
};
