/*
 * Starts a recorder program in place of Prism and checks what it was given: its arguments, its
 * working folder and whether it was detached. StartFixture puts the recorder where the launcher is
 * expected, the call under test starts it, and waitForRecordedStart then reads the record from the
 * Prism folder. Two tests need no process at all: the account check, which goes by file size, and
 * the building of the argument list.
 */
#include "prism/launch.h"

#include <gtest/gtest.h>

#include <array>

#include "base/file.h"
#include "base/path.h"
#include "stand_in_prism.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

using test::TempDir;
using Args = std::vector<std::string>;

// The limit is strict: 64 bytes are too few, 65 are enough. The content is just a run of the
// letter a, so it is not parsed. With no size the file is not created, which must give false and
// not an error.
TEST(HasPrismAccount, NeedsAnAccountsFileLargerThan64Bytes) {
  struct Case {
    std::optional<size_t> size;
    bool want;
  };
  const auto cases = std::to_array<Case>(
      {{std::nullopt, false}, {0, false}, {64, false}, {65, true}, {4000, true}});
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    TempDir dir;
    Paths paths = newPaths(dir.join("root"));
    ASSERT_TRUE(createDirs(paths.Prism));
    if (cases[i].size) {
      ASSERT_TRUE(
          writeFile(joinPath(paths.Prism, "accounts.json"), std::string(*cases[i].size, 'a')));
    }
    EXPECT_EQ(HasPrismAccount(paths), cases[i].want);
  }
}

TEST(LaunchArguments, TheServerIsAddedOnlyWhenGiven) {
  EXPECT_EQ(launchArguments("play.torvelund.ru"),
            (Args{"--launch", "Torvelund", "--server", "play.torvelund.ru"}));
  EXPECT_EQ(launchArguments(""), (Args{"--launch", "Torvelund"}));
}

struct StartFixture {
  TempDir dir;
  Paths paths = newPaths(dir.join("Игрок Тест/Torvelund"));
  bool install() { return test::installStandInPrism(paths.prismExe()); }
};

TEST(LaunchGame, StartsPrismInItsFolderWithTheServerAsOneArgument) {
  // Each address must arrive as one unchanged argument. Blanks, quotes and a backslash at the end
  // are what breaks a badly quoted Windows command line; the others look like an option or a shell
  // command, or hold a line break.
  const auto addresses = std::to_array<std::string>({
      "play.torvelund.ru",
      "host with blanks\t\"quoted\" \\trailing\\",
      "--server",
      "& calc",
      "line\nbreak",
  });
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    StartFixture f;
    ASSERT_TRUE(f.install());
    Status st = LaunchGame(f.paths, address);
    ASSERT_OK(st);
    auto start = test::waitForRecordedStart(f.paths.Prism);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->args, (Args{"--launch", "Torvelund", "--server", address}));
    // Links are resolved on both sides, because the temporary folder may be reached through one
    // and the started process may report the real path.
    EXPECT_EQ(resolveLinks(start->workDir).value(), resolveLinks(f.paths.Prism).value());
    EXPECT_TRUE(start->detached);
  }
}

TEST(LaunchGame, WithoutAnAddressOnlyTheInstanceIsNamed) {
  StartFixture f;
  ASSERT_TRUE(f.install());
  ASSERT_TRUE(LaunchGame(f.paths, ""));
  auto start = test::waitForRecordedStart(f.paths.Prism);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->args, (Args{"--launch", "Torvelund"}));
}

TEST(OpenPrism, StartsPrismWithoutArguments) {
  StartFixture f;
  ASSERT_TRUE(f.install());
  ASSERT_TRUE(OpenPrism(f.paths));
  auto start = test::waitForRecordedStart(f.paths.Prism);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->args, Args{});
}

// The folder exists, so the missing program is what fails. OpenPrism must report the very same
// error as LaunchGame.
TEST(LaunchGame, AMissingProgramIsTheStartError) {
  StartFixture f;
  ASSERT_TRUE(createDirs(f.paths.Prism));
  Status st = LaunchGame(f.paths, "play.torvelund.ru");
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message().find(f.paths.prismExe()), std::string::npos)
      << st.error().message();
  EXPECT_ERROR(OpenPrism(f.paths), st.error().kind(), st.error().message());
}

}  // namespace
}  // namespace tv
