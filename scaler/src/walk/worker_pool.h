// The worker threads of the threaded forms, started once per process and
// kept until it exits: on the virtual machines we measure on, starting and
// joining a thread took about 60 us, waking a waiting one about 13 us, and
// a band of a 1920 x 1080 image takes a few hundred.
#pragma once

#include <functional>

// Runs task(0) to task(count - 1), each exactly once, on the calling thread
// and on up to `helpers` workers, and returns when every one has finished.
// The tasks must not throw. Workers are started on first need; one that
// cannot be started is simply missing, and the calling thread does its
// share. Any number of threads may call this at the same time. At exit the
// workers are ended and joined; a call after that runs every task on the
// calling thread.
void runInParallel(int count, int helpers, const std::function<void(int)>& task);
