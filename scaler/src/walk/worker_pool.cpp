// Callers post a job and take its tasks themselves; workers take tasks of
// the same job from its atomic counter until none are left. Workers hold
// the job by shared_ptr, so the caller may return as soon as every task has
// finished, while a worker is still on its way out.
//
// Waking a sleeping thread took some 13 us here, as long as a band of a
// small image, so a worker that has finished looks for the next job for up
// to kSpin before it sleeps, and a caller whose tasks are all taken waits
// for the last one the same way: calls in a loop (frames of a video, the
// benchmarks) then never sleep.
//
// The pool's workers wait for work until the process exits (or the library
// is unloaded), when an exit handler ends and joins them, so that a
// program's leak check (valgrind) finds no thread left behind; calls after
// that run every task on the calling thread. After fork() the child starts
// with a fresh, empty pool, since the parent's workers do not exist there
// and its mutex may have been held.
#include "worker_pool.h"

#include <pthread.h>

#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int kMostWorkers = 63;
constexpr std::chrono::microseconds kSpin{50};

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until done() or kSpin has passed; whether done().
template <typename Done>
bool spinUntil(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (done()) return true;
      pause();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

struct Job {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  int helpers = 0;                // workers that may join
  int joined = 0;                 // workers that took the job (under the pool's mutex)
  std::atomic<int> next{0};       // the next task to take
  std::atomic<int> finished{0};   // tasks done
};

class WorkerPool {
 public:
  void run(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!ended_) startWorkers(job->helpers);
      try {
        if (workers_ > 0) jobs_.push_back(job);
      } catch (const std::bad_alloc&) {  // then the calling thread takes every task
      }
      posted_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    takeTasks(*job);
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    if (allDone(*job)) return;
    lock.unlock();
    if (spinUntil([&] { return allDone(*job); })) return;
    lock.lock();
    finished_.wait(lock, [&] { return allDone(*job); });
  }

  // Ends the workers once they are between jobs, and joins them.
  void end() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      threads.swap(threads_);
      posted_.fetch_add(1, std::memory_order_release);  // ends their spin
    }
    wake_.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

 private:
  static bool allDone(const Job& job) {
    return job.finished.load(std::memory_order_acquire) == job.count;
  }

  static void takeTasks(Job& job) {
    for (int k = job.next.fetch_add(1, std::memory_order_relaxed); k < job.count;
         k = job.next.fetch_add(1, std::memory_order_relaxed)) {
      (*job.task)(k);
      job.finished.fetch_add(1, std::memory_order_acq_rel);
    }
  }

  void startWorkers(int wanted) {
    for (wanted = std::min(wanted, kMostWorkers); workers_ < wanted; ++workers_) {
      try {
        threads_.reserve(kMostWorkers);  // then emplace_back throws only if the thread does not start
        threads_.emplace_back([this] { work(); });
      } catch (...) {  // std::system_error, or std::bad_alloc for the thread's state
        return;
      }
    }
  }

  // A queued job with tasks left and room for another worker.
  std::shared_ptr<Job> openJob() const {
    for (const std::shared_ptr<Job>& job : jobs_)
      if (job->joined < job->helpers && job->next.load(std::memory_order_relaxed) < job->count)
        return job;
    return nullptr;
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      std::shared_ptr<Job> job = openJob();
      if (!job) {
        if (ended_) return;
        const unsigned seen = posted_.load(std::memory_order_acquire);
        lock.unlock();
        spinUntil([&] { return posted_.load(std::memory_order_acquire) != seen; });
        lock.lock();
        wake_.wait(lock, [&] { return (job = openJob()) != nullptr || ended_; });
        if (!job) return;
      }
      ++job->joined;
      lock.unlock();
      takeTasks(*job);
      lock.lock();
      if (allDone(*job)) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;      // a job was posted
  std::condition_variable finished_;  // a job's last task finished
  std::deque<std::shared_ptr<Job>> jobs_;
  std::atomic<unsigned> posted_{0};
  int workers_ = 0;
  std::vector<std::thread> threads_;  // the workers, joined by end()
  bool ended_ = false;                // by the exit handler: no more workers
};

WorkerPool* pool = nullptr;

// The parent's pool, threads and all, is left as it is: its workers are
// not the child's to join.
void freshPoolInChild() { pool = new WorkerPool; }

void endWorkersAtExit() { pool->end(); }

WorkerPool& thePool() {
  static std::once_flag started;
  std::call_once(started, [] {
    pool = new WorkerPool;
    pthread_atfork(nullptr, nullptr, freshPoolInChild);
    // Run at exit, or when a shared library holding the pool is unloaded.
    std::atexit(endWorkersAtExit);
  });
  return *pool;
}

}  // namespace

void runInParallel(int count, int helpers, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (helpers <= 0 || count == 1) {
    for (int k = 0; k < count; ++k) task(k);
    return;
  }
  std::shared_ptr<Job> job;
  WorkerPool* workers = nullptr;
  try {
    job = std::make_shared<Job>();
    workers = &thePool();
  } catch (const std::bad_alloc&) {  // no pool then: every task here
    for (int k = 0; k < count; ++k) task(k);
    return;
  }
  job->task = &task;
  job->count = count;
  job->helpers = std::min(helpers, count - 1);
  workers->run(job);
}
