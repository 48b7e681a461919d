// SIGINT and SIGTERM ask a survey to stop rather than end it: it hands out
// no more items, finishes or drops those in flight, and keeps what it has
// finished in its journal. A second signal of the same kind ends the process
// at once.
#pragma once

class InterruptionHandlers {
 public:
  InterruptionHandlers();  // installs the handlers
  ~InterruptionHandlers();  // puts the previous ones back
  InterruptionHandlers(const InterruptionHandlers&) = delete;
  InterruptionHandlers& operator=(const InterruptionHandlers&) = delete;
};

// The signal that asked the run to stop, or 0.
int interruptingSignal();
