// The threaded forms' worker pool: every task runs exactly once, whatever
// the counts and however many callers share the pool at once, and a child
// process can use it after fork().
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "worker_pool.h"

namespace {

// Runs count tasks on `helpers` workers; whether each ran exactly once.
bool eachTaskOnce(int count, int helpers) {
  std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
  runInParallel(count, helpers, [&](int k) { runs[static_cast<size_t>(k)].fetch_add(1); });
  for (const std::atomic<int>& r : runs)
    if (r.load() != 1) return false;
  return true;
}

TEST(WorkerPool, RunsEveryTaskExactlyOnce) {
  for (const int count : {0, 1, 2, 3, 7, 64, 500})
    for (const int helpers : {0, 1, 2, 5, 100})
      ASSERT_TRUE(eachTaskOnce(count, helpers)) << count << " tasks, " << helpers << " helpers";
}

TEST(WorkerPool, ServesManyCallersAtOnce) {
  std::atomic<bool> allOnce{true};
  std::vector<std::thread> callers;
  for (int c = 0; c < 6; ++c)
    callers.emplace_back([&, c] {
      for (int i = 0; i < 300; ++i)
        if (!eachTaskOnce(1 + (i + c) % 9, 1 + c % 3)) allOnce = false;
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_TRUE(allOnce.load());
}

// The parent's workers do not exist in a child; the child's calls must
// still finish (an alarm ends a child that hangs).
TEST(WorkerPool, WorksInAChildAfterFork) {
#if defined(RUNS_UNDER_EMULATOR)
  // qemu-user aborts when a forked child of a threaded program starts a
  // thread (an assertion in its own vCPU set-up), whatever the program.
  GTEST_SKIP() << "qemu-user cannot start threads in a forked child";
#endif
  ASSERT_TRUE(eachTaskOnce(8, 2));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    _exit(eachTaskOnce(8, 2) && eachTaskOnce(50, 4) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
