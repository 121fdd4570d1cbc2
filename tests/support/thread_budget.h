// Runs code as if the system had only a few threads left: while a
// ThreadBudget lives, the process may start that many more threads and no
// more. Every later start fails as the system's own refusal does (EAGAIN),
// so std::thread throws std::system_error.
#pragma once

namespace tv::test {

class ThreadBudget {
 public:
  explicit ThreadBudget(int threads);
  ~ThreadBudget();
  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;
};

}  // namespace tv::test
