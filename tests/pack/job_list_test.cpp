#include "pack/job_list.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pack/identity_index.h"
#include "pack/target.h"

namespace tv {
namespace {

bool sameJob(const job& a, const job& b) {
  return a.key == b.key && a.indexHash == b.indexHash && a.target == b.target && a.url == b.url &&
         a.hashFmt == b.hashFmt && a.hash == b.hash && a.curseforgeFile == b.curseforgeFile &&
         a.size == b.size && a.keptAddress == b.keptAddress;
}

TEST(JobList, GivesBackEveryJobAsItWentIn) {
  const std::string base = "https://example.org/pack/";
  const std::string sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  const std::string longKey(300, 'k');
  const auto cases = std::to_array<job>({
      // A plain file: address under the index's folder, target its key, one digest.
      {"config/a.toml", sha1, "config/a.toml", base + "config/a.toml", "sha1", sha1},
      // An alias, an address outside the folder, two digests.
      {"mods/b.pw.toml", "ab12", "mods/b.jar", "https://cdn.example.com/b.jar", "sha512", sha1},
      // Under the folder but not the key (escaped), and digests that are not lower-case hex.
      {"config/c d.txt", "ABCD", "config/c d.txt", base + "config/c%20d.txt", "sha256", "ABC"},
      {"odd", "abc", "odd", base + "odd", "", "0"},
      // Empty fields, a key long enough to need two length bytes, text with a NUL in it.
      {"", "", "", "", "", ""},
      {longKey, "", longKey, base + longKey + "?x=1", "md5", ""},
      {std::string("n\0ul", 4), sha1, "t", std::string("u\0", 2), "sha1", "a1"},
      // A key that only looks like the address's rest.
      {"pack/e", sha1, "pack/e", "https://example.org/pack/pack/e", "sha1", sha1},
      // Files from CurseForge: before resolution (no address), resolved, and resolved earlier.
      {"mods/f.pw.toml", "ab", "mods/f.jar", "", "sha1", sha1, 5433036},
      {"mods/g.pw.toml", "ab", "mods/g.jar", "https://edge.forgecdn.net/g.jar", "sha1", sha1,
       int64_t{1} << 40, 0},
      {"mods/h.pw.toml", "ab", "mods/h.jar", "https://edge.forgecdn.net/h.jar", "sha1", sha1, 7,
       123456789, true},
  });
  JobList jobs("https://example.org/pack/index.toml");
  for (const job& j : cases) jobs.push_back(j);
  ASSERT_EQ(jobs.size(), cases.size());
  size_t i = 0;
  for (const job& j : jobs) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(sameJob(j, cases[i]));
    EXPECT_EQ(jobs.keyAt(i), cases[i].key);
    EXPECT_EQ(jobs.targetAt(i), cases[i].target);
    ++i;
  }

  JobList noBase;
  noBase.push_back(cases[0]);
  EXPECT_TRUE(sameJob(noBase[0], cases[0]));
}

TEST(JobList, SortsByKeyKeepingTheOrderOfOneKeyAndFindsKeys) {
  JobList jobs("https://example.org/index.toml");
  const std::vector<std::string> keys = {"b", "a", "c", "a", "B"};
  for (size_t i = 0; i < keys.size(); ++i)
    jobs.push_back(job{keys[i], std::to_string(i), keys[i], "", "sha1", ""});
  jobs.sortByKey();
  std::vector<std::string> order;
  for (const job& j : jobs) order.push_back(j.key + j.indexHash);
  EXPECT_EQ(order, (std::vector<std::string>{"B4", "a1", "a3", "b0", "c2"}));
  EXPECT_EQ(jobs.findKey("a"), 1u);
  EXPECT_EQ(jobs.findKey("c"), 4u);
  EXPECT_EQ(jobs.findKey("d"), std::nullopt);
  EXPECT_EQ(jobs.findKey(""), std::nullopt);
  jobs.release();
  EXPECT_TRUE(jobs.empty());
}

TEST(IdentityIndex, FindsAndRepeatsByIdentityNotSpelling) {
  const std::vector<std::string> spellings = {"mods/a.jar", "config/x.txt", "./Config//X.TXT",
                                              "Mods\\A.JAR", "config/y.txt"};
  IdentityIndex index;
  for (size_t i = 0; i < spellings.size(); ++i) index.add(spellings[i], i);
  index.seal();
  EXPECT_EQ(index.find("MODS/a.jar"), 0u);
  EXPECT_EQ(index.find("config/X.txt"), 1u);
  EXPECT_EQ(index.find("config/z.txt"), std::nullopt);
  // Entry 2 repeats entry 1 before entry 3 repeats entry 0.
  EXPECT_EQ(index.firstRepeat(), 2u);

  // Every spelling finds the first one of its identity, whether or not it is
  // written in the normal form.
  const std::vector<std::string> odd = {"a",   "A",     ".",      "..",     "",       "a/./b",
                                        "a/b", "a//b",  "/a",     "a/",     "a/../b", "b",
                                        " a ", "a\\b",  "Ün.jar", "ün.jar", "a/..",   "...",
                                        "a.",  "a.b/c", "A.B\\C", "x\x7f",  "x\x01"};
  IdentityIndex all;
  for (size_t i = 0; i < odd.size(); ++i) all.add(odd[i], i);
  all.seal();
  for (const std::string& spelling : odd) {
    size_t first = 0;
    while (targetIdentity(odd[first]) != targetIdentity(spelling)) ++first;
    EXPECT_EQ(all.find(spelling), first) << spelling;
  }
  EXPECT_EQ(all.firstRepeat(), 1u);

  IdentityIndex unique;
  unique.add("a", 0);
  unique.add("b", 1);
  unique.seal();
  EXPECT_EQ(unique.firstRepeat(), std::nullopt);
  IdentityIndex empty;
  empty.seal();
  EXPECT_EQ(empty.find("a"), std::nullopt);
  EXPECT_EQ(empty.firstRepeat(), std::nullopt);
}

}  // namespace
}  // namespace tv
