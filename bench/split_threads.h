// Work split over threads for the memory's own measures: each part of a
// range on a thread of its own, the first on the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs work(begin, end) over [0, bytes) split into `threads` equal parts,
// each a whole number of 64-byte lines but the last.
template <typename Work>
void splitAcrossThreads(int threads, std::size_t bytes, Work work) {
  std::vector<std::thread> helpers;
  const std::size_t part = (bytes / threads) & ~std::size_t{63};
  for (int t = 1; t < threads; ++t) {
    const std::size_t begin = part * t, end = t + 1 == threads ? bytes : part * (t + 1);
    helpers.emplace_back([=] { work(begin, end); });
  }
  work(0, threads > 1 ? part : bytes);
  for (std::thread& helper : helpers) helper.join();
}

// One kept thread that runs a piece of work beside the calling thread, as a
// worker pool does, so that a measure of two threads times no thread's start.
class HelperThread {
 public:
  HelperThread() : thread_([this] { serve(); }) {}
  ~HelperThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Runs `theirs` on the helper and `ours` on the calling thread; returns
  // once both are done.
  template <typename Ours>
  void runBeside(std::function<void()> theirs, Ours ours) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = std::move(theirs);
      busy_ = true;
    }
    wake_.notify_all();
    ours();
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !busy_; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || busy_; });
      if (stop_) return;
      const std::function<void()> work = std::move(work_);
      lock.unlock();
      work();
      lock.lock();
      busy_ = false;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> work_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;  // last: it starts once the rest is set up
};
