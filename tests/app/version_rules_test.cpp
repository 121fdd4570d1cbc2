/*
 * Table-driven checks of three rules: how two version strings compare, how one option is taken out
 * of an argument list, and where the restart flag is put back in. Each table runs through a loop
 * that prints the case index on failure, so a wrong row can be found at once. The last test also
 * hands its result to the option parser, which ties the flag's place in the list to what the
 * parser reads.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "app/self_update.h"

namespace tv {
namespace {

TEST(VersionLess, ComparesPartsAsIntegers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // The order is strict, so false means equal or greater. Missing parts count as 0, which makes
  // "1.0.0" equal to both "1.0" and "1.0.0.0.0". "v2.0.0" reads as 0.0.0 and so is below 1.0.0.
  const auto cases = std::to_array<Case>({
      {"1.0.0", "1.0.1", true},
      {"1.0.0", "1.1", true},
      {"1.0.0", "1.0.0.1", true},
      {"1.0.0", "1.0.0", false},
      {"1.0.0", "1.0", false},
      {"1.0.0", "01.0.0", false},
      {"1.0.0", "10", true},
      {"1.0.0", "v2.0.0", false},  // a part with letters counts as 0
      {"1.0.0", "1.1.0-beta", true},
      {"1.0.1", "1.0.0", false},
      {"2", "10", true},  // numbers, not text
      {"1.0.0", "1.0.0.0.0", false},
      {"1.0.0", "+1.0.1", true},  // a sign is part of a number
      {"1.0.0", "-1.5", false},
      {"", "0.0.1", true},
      {"", "", false},
      {"1.0.0", "1.99999999999999999999", false},  // out of range counts as 0
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(versionLess(c.a, c.b), c.less) << "case " << i << ": " << c.a << " < " << c.b;
  }
}

TEST(WithoutFlag, DropsEveryDashFormOfTheOption) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    Args kept;
  };
  // Leading dashes don't matter, even when there are none, but the rest must match in full:
  // "--after-update=true" stays in the list.
  const auto cases = std::to_array<Case>({
      {{"-dir", "X", "--after-update"}, {"-dir", "X"}},
      {{"-after-update", "-dir", "X"}, {"-dir", "X"}},
      {{"---after-update", "after-update"}, {}},
      {{"--after-update=true", "-dir", "X"}, {"--after-update=true", "-dir", "X"}},
      {{"-autoplay", "-no-self-update"}, {"-autoplay", "-no-self-update"}},
      {{}, {}},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    // A copy of the row, so that the second check can tell whether the call altered its input.
    const Args input = cases[i].args;
    EXPECT_EQ(withoutFlag(input, "-after-update"), cases[i].kept) << "case " << i;
    EXPECT_EQ(input, cases[i].args) << "case " << i << ": the input list changed";
  }
}

TEST(RestartArguments, AfterUpdateGoesWhereTheParserStillReadsIt) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    Args restart;
  };
  const auto cases = std::to_array<Case>({
      {{}, {"--after-update"}},
      {{"-dir", "X", "--after-update", "-autoplay"}, {"-dir", "X", "-autoplay", "--after-update"}},
      // "--" ends the options: the flag goes before it.
      {{"--"}, {"--after-update", "--"}},
      {{"-autoplay", "--after-update=false", "--"},
       {"-autoplay", "--after-update=false", "--after-update", "--"}},
      // A text option's value is no end of the options, even one that looks like one.
      {{"-dir", "--", "-site=https://x"}, {"-dir", "--", "-site=https://x", "--after-update"}},
      {{"-dir=--", "--"}, {"-dir=--", "--after-update", "--"}},
  });
  const OptionDefaults defaults{"Torvelund", "https://example.test",
                                "https://example.test/prism.zip", "https://api.example.test"};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Args restart = restartArguments(cases[i].args);
    EXPECT_EQ(restart, cases[i].restart) << "case " << i;
    ParsedOptions parsed = parseOptions(restart, defaults, "torvelund-launcher.exe");
    EXPECT_FALSE(parsed.exitCode) << "case " << i << ": " << parsed.message;
    // Holds for the "=false" row too: the bare flag is added after it, and the later one decides.
    EXPECT_TRUE(parsed.options.afterUpdate) << "case " << i;
  }
}

}  // namespace
}  // namespace tv
