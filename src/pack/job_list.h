// The downloads a synchronisation plans, held packed: a pack of 100,000
// files plans as many jobs, and six strings apiece held them several times
// over. Every job is one record in a shared buffer, and what a record has
// in common with its own key or with the index's address is not written
// twice; a job comes out exactly as it went in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/download_job.h"

namespace tv {

class JobList {
 public:
  JobList() = default;
  // Addresses under the folder of indexURL are kept as the part after it.
  explicit JobList(std::string_view indexURL);

  void push_back(const job& item);
  void reserve(size_t jobs) { starts_.reserve(jobs); }
  [[nodiscard]] size_t size() const { return starts_.size(); }
  [[nodiscard]] bool empty() const { return starts_.empty(); }
  [[nodiscard]] job operator[](size_t i) const;
  [[nodiscard]] std::string_view keyAt(size_t i) const;
  [[nodiscard]] std::string_view targetAt(size_t i) const;

  // By key in byte order, jobs with one key in the order they were added.
  void sortByKey();
  // The job with this key, once sorted by key.
  [[nodiscard]] std::optional<size_t> findKey(std::string_view key) const;
  // Lets go of every job and of the memory that held them.
  void release();

  // Walks the jobs in list order, each one made whole when it is reached.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = job;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = job;

    iterator() = default;
    iterator(const JobList* list, size_t i) : list_(list), i_(i) {}
    job operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const iterator& other) const { return i_ == other.i_; }

   private:
    const JobList* list_ = nullptr;
    size_t i_ = 0;
  };
  [[nodiscard]] iterator begin() const { return iterator(this, 0); }
  [[nodiscard]] iterator end() const { return iterator(this, size()); }

 private:
  struct fields;
  [[nodiscard]] fields read(size_t i) const;

  std::string urlBase_;         // the index's folder, up to and with its last "/"
  std::string records_;         // the records one after the other
  std::vector<size_t> starts_;  // where each job's record starts, in list order
};

}  // namespace tv
