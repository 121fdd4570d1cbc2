// Collects progress reports from any number of tasks.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/progress.h"

namespace tv::test {

class ProgressRecorder {
 public:
  ProgressFn fn() {
    return [this](const Progress& p) {
      std::lock_guard lock(mu_);
      reports_.push_back(p);
    };
  }
  std::vector<Progress> reports() const {
    std::lock_guard lock(mu_);
    return reports_;
  }
  // Each phase once, in the order it first appeared.
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (const Progress& p : reports()) {
      if (std::find(out.begin(), out.end(), p.Phase) == out.end()) out.push_back(p.Phase);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mu_);
    reports_.clear();
  }

 private:
  mutable std::mutex mu_;  // guards reports_
  std::vector<Progress> reports_;
};

}  // namespace tv::test
