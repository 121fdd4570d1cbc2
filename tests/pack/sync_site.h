// A pack published on a test site, as the synchronisation's cases that both
// test programs run (sync_shared_test.cpp) see it. The native program
// publishes it on the in-process site (PackSite), the Windows one under Wine
// in the folder that tv-test-site serves; each defines openSyncSite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "net/hash.h"
#include "support/temp_dir.h"

namespace tv::test {

inline std::string sha256(std::string_view data) {
  auto digest = hashBytes("sha256", data);
  EXPECT_TRUE(digest.ok());
  return digest.ok() ? *digest : std::string();
}

struct PlainOptions {
  bool preserve = false;
  std::string alias;
};

class SyncSite {
 public:
  virtual ~SyncSite() = default;

  // A plain file listed under the key file.
  virtual void plain(const std::string& file, const std::string& body,
                     PlainOptions options = {}) = 0;
  // Out of the index.
  virtual void drop(const std::string& file) = 0;
  // Writes index.toml and pack.toml; the pack's address.
  virtual std::string publish(const std::string& version) = 0;
  // The digest of index.toml as last published.
  virtual const std::string& indexHash() const = 0;

  // The requests the site has seen for one of the pack's files.
  virtual int hits(const std::string& file) const = 0;
};

// A site for the pack of one test, whose folder is dir.
std::unique_ptr<SyncSite> openSyncSite(const TempDir& dir);

}  // namespace tv::test
