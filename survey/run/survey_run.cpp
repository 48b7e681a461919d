// Items flow through a TBB pipeline: a serial stage that loads each input
// once and hands out its items, a parallel stage that runs the round trip
// and its measures, and a serial stage that writes records in order. The
// pipeline holds a few items per thread, so memory is bounded by the jobs
// in flight, not by the number of inputs or scales.
#include "survey_run.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#include <tbb/parallel_pipeline.h>

#include "butteraugli.h"
#include "inputs.h"
#include "interruption.h"
#include "measures.h"
#include "methods.h"
#include "results_csv.h"
#include "scaled_size.h"

namespace {

struct PreparedInput {
  int index;
  std::string name;
  cv::Mat image;
  std::optional<SsimReference> ssim;
  cv::Size largestScaled;
};

struct WorkItem {
  long long item;  // index in the canonical order
  std::shared_ptr<const PreparedInput> input;
  Method method;
  int scale;
  bool lastOfInput;
  long long itemsOfInput;
  std::string record;
};

using ItemPointer = std::shared_ptr<WorkItem>;

// The first exception of any stage. TBB's pipeline does not destroy the
// items in flight when a stage throws, so stages catch, the source stops,
// the items drain, and the exception is thrown again afterwards.
class FirstFailure {
 public:
  void record() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    failed_ = true;
  }
  bool failed() const { return failed_; }
  void rethrowIfAny() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};
};

struct ThreadScratch {
  RoundTripScratch roundTrip;
  int preparedFor = -1;  // the input index its sizes fit
};

cv::Size scaledSize(const cv::Mat& image, int scale) {
  const ScaledSize size = scaledSizeFor(image.cols, image.rows, scale);
  return {size.width, size.height};
}

// Hands out the shard's items in canonical order from `firstItem` on,
// loading each input when its first item comes up.
class ItemSource {
 public:
  ItemSource(const SurveyOptions& options, long long firstItem, Progress& progress,
             std::vector<int>& failed)
      : options_(options), progress_(progress), failed_(failed),
        perInput_(static_cast<long long>(options.methods.size()) * options.scales.size()),
        firstItem_(firstItem), inputIndex_(static_cast<int>(firstItem / perInput_) - 1) {}

  // The next item, or none at the end of the survey.
  std::optional<WorkItem> next() {
    for (;;) {
      if (!current_ && !advanceToNextInput()) return std::nullopt;
      if (position_ < perInput_) {
        const long long local = position_;
        position_ += step();
        return WorkItem{current_->index * perInput_ + local, current_,
                        options_.methods[local / options_.scales.size()],
                        options_.scales[local % options_.scales.size()],
                        position_ >= perInput_, itemsIn(current_->index), {}};
      }
      current_.reset();
    }
  }

  // The inputs before the first item to run that have items in the shard
  // but no record in the journal: the earlier run could not read them.
  void noteFailedBefore(const Journal& journal) {
    for (int index = 0; index <= inputIndex_; ++index) {
      if (itemsIn(index) == 0 || journal.resumedInput(index)) continue;
      progress_.message("scale-survey: " + options_.inputs[index] +
                        " could not be read before; skipped");
      failed_.push_back(index);
    }
  }

 private:
  long long step() const { return options_.shard.count; }

  // The first position of input `index` that belongs to the shard.
  long long firstPositionIn(int index) const {
    const long long base = index * perInput_;
    const long long shard = options_.shard.index, count = options_.shard.count;
    return ((shard - base) % count + count) % count;
  }

  // The same, from the first item to run on.
  long long firstPositionToRun(int index) const {
    const long long first = firstPositionIn(index);
    const long long from = firstItem_ - index * perInput_;
    return from <= first ? first : first + (from - first + step() - 1) / step() * step();
  }

  long long itemsIn(int index) const {
    const long long first = firstPositionIn(index);
    return first >= perInput_ ? 0 : (perInput_ - 1 - first) / step() + 1;
  }

  bool advanceToNextInput() {
    while (++inputIndex_ < static_cast<int>(options_.inputs.size())) {
      if (itemsIn(inputIndex_) == 0) continue;
      const std::string& name = options_.inputs[inputIndex_];
      cv::Mat image = loadSurveyInput(name);
      if (image.empty()) {
        progress_.message("scale-survey: cannot read or decode " + name + "; skipped");
        failed_.push_back(inputIndex_);
        continue;
      }
      auto input = std::make_shared<PreparedInput>();
      input->index = inputIndex_;
      input->name = name;
      input->image = image;
      if (hasMeasure(options_.measures, Measure::Ssim) && ssimApplies(image.size()))
        input->ssim = makeSsimReference(image);
      input->largestScaled = scaledSize(image, options_.scales.back());
      current_ = std::move(input);
      position_ = firstPositionToRun(inputIndex_);
      return true;
    }
    return false;
  }

  const SurveyOptions& options_;
  Progress& progress_;
  std::vector<int>& failed_;
  const long long perInput_;
  const long long firstItem_;
  int inputIndex_;
  std::shared_ptr<const PreparedInput> current_;
  long long position_ = 0;
};

std::string recordOf(const WorkItem& item, const std::vector<Measure>& measured,
                     ThreadScratch& scratch) {
  const PreparedInput& input = *item.input;
  if (scratch.preparedFor != input.index) {
    prepareScratch(scratch.roundTrip, input.image.size(), input.largestScaled);
    scratch.preparedFor = input.index;
  }
  const cv::Size size = scaledSize(input.image, item.scale);
  const cv::Mat& result = roundTrip(item.method, input.image, size, scratch.roundTrip);
  RoundTripMeasures measures =
      measureRoundTrip(input.image, result, input.ssim ? &*input.ssim : nullptr);
  if (hasMeasure(measured, Measure::Butteraugli) && butteraugliApplies(input.image.size()))
    measures.butteraugli = butteraugliDistances(input.image, result);
  return formatResultsRow(
      {input.name, input.image.size(), methodName(item.method), item.scale, size, measures},
      measured);
}

}  // namespace

long long surveyItemCount(const SurveyOptions& options) {
  return static_cast<long long>(options.inputs.size()) * options.methods.size() *
         options.scales.size();
}

long long shardItemCount(const SurveyOptions& options) {
  const long long total = surveyItemCount(options);
  return total <= options.shard.index
             ? 0
             : (total - 1 - options.shard.index) / options.shard.count + 1;
}

std::vector<int> runSurvey(const SurveyOptions& options, Journal& journal, Progress& progress) {
  std::vector<int> failed;
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                              static_cast<size_t>(options.jobs));
  tbb::enumerable_thread_specific<ThreadScratch> scratch;
  ItemSource source(options, journal.firstItemToRun(), progress, failed);
  source.noteFailedBefore(journal);
  FirstFailure failure;
  // Once an item is dropped on an interruption, none after it is journaled.
  bool dropped = false;

  tbb::parallel_pipeline(
      static_cast<size_t>(options.jobs) * 4,
      tbb::make_filter<void, ItemPointer>(
          tbb::filter_mode::serial_in_order,
          [&](tbb::flow_control& control) -> ItemPointer {
            try {
              std::optional<WorkItem> item;
              if (!failure.failed() && interruptingSignal() == 0) item = source.next();
              if (item) return std::make_shared<WorkItem>(std::move(*item));
            } catch (...) {
              failure.record();
            }
            control.stop();
            return nullptr;
          }) &
          tbb::make_filter<ItemPointer, ItemPointer>(
              tbb::filter_mode::parallel,
              [&](ItemPointer item) {
                if (failure.failed() || interruptingSignal() != 0) return item;
                try {
                  item->record = recordOf(*item, options.measures, scratch.local());
                } catch (...) {
                  failure.record();
                }
                return item;
              }) &
          tbb::make_filter<ItemPointer, void>(
              tbb::filter_mode::serial_in_order, [&](const ItemPointer& done) {
                if (failure.failed() || dropped) return;
                if (done->record.empty()) {
                  dropped = true;
                  return;
                }
                try {
                  journal.add(done->item, done->record);
                } catch (...) {
                  failure.record();
                  return;
                }
                progress.itemDone();
                if (done->lastOfInput)
                  progress.inputDone(done->input->index, done->input->name, done->itemsOfInput);
              }));
  failure.rethrowIfAny();
  return failed;
}
