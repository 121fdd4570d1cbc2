/*
 * Checks how a reference is joined to a base address and how an address is shortened to its host
 * and path. The resolving tests are tables of base, reference and exact expected text, run through
 * one shared loop; the last test has a two-column table and a loop of its own. Results are
 * compared character for character, so the spelling of escapes and the trailing slashes count as
 * well. Input that cannot be parsed is part of the contract: it yields the text that was passed
 * in, not an error.
 */
#include "net/url.h"

#include <gtest/gtest.h>

#include <array>

namespace tv {
namespace {

// One row: resolving ref against base must give exactly want.
struct Case {
  const char* base;
  const char* ref;
  const char* want;
};

// Goes on after a row that fails, so one run shows every broken row; the trace adds the row's
// number and its two inputs to the failure.
void expectAll(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(::testing::Message() << i << ": " << cases[i].base << " + " << cases[i].ref);
    EXPECT_EQ(resolveURL(cases[i].base, cases[i].ref), cases[i].want);
  }
}

// RFC 3986 section 5.4: every normal and abnormal example.
TEST(ResolveURL, ExamplesOfTheRFC) {
  const char* base = "http://a/b/c/d;p?q";
  // Dot segments are folded in the path alone: "g;x=1/../y" loses a segment, while "g?y/../x" and
  // "g#s/../x" keep theirs. Steps above the root are dropped, so "../../../g" from /b/c/ ends at
  // /g. "http:g" has a scheme and therefore counts as absolute, even though the scheme equals the
  // base's; the RFC lets lenient parsers read it as relative, and this table rules that out.
  const auto cases = std::to_array<Case>({
      {base, "g:h", "g:h"},
      {base, "g", "http://a/b/c/g"},
      {base, "./g", "http://a/b/c/g"},
      {base, "g/", "http://a/b/c/g/"},
      {base, "/g", "http://a/g"},
      {base, "//g", "http://g"},
      {base, "?y", "http://a/b/c/d;p?y"},
      {base, "g?y", "http://a/b/c/g?y"},
      {base, "#s", "http://a/b/c/d;p?q#s"},
      {base, "g#s", "http://a/b/c/g#s"},
      {base, "g?y#s", "http://a/b/c/g?y#s"},
      {base, ";x", "http://a/b/c/;x"},
      {base, "g;x", "http://a/b/c/g;x"},
      {base, "g;x?y#s", "http://a/b/c/g;x?y#s"},
      {base, "", "http://a/b/c/d;p?q"},
      {base, ".", "http://a/b/c/"},
      {base, "./", "http://a/b/c/"},
      {base, "..", "http://a/b/"},
      {base, "../", "http://a/b/"},
      {base, "../g", "http://a/b/g"},
      {base, "../..", "http://a/"},
      {base, "../../", "http://a/"},
      {base, "../../g", "http://a/g"},
      {base, "../../../g", "http://a/g"},
      {base, "../../../../g", "http://a/g"},
      {base, "/./g", "http://a/g"},
      {base, "/../g", "http://a/g"},
      {base, "g.", "http://a/b/c/g."},
      {base, ".g", "http://a/b/c/.g"},
      {base, "g..", "http://a/b/c/g.."},
      {base, "..g", "http://a/b/c/..g"},
      {base, "./../g", "http://a/b/g"},
      {base, "./g/.", "http://a/b/c/g/"},
      {base, "g/./h", "http://a/b/c/g/h"},
      {base, "g/../h", "http://a/b/c/h"},
      {base, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {base, "g;x=1/../y", "http://a/b/c/y"},
      {base, "g?y/./x", "http://a/b/c/g?y/./x"},
      {base, "g?y/../x", "http://a/b/c/g?y/../x"},
      {base, "g#s/./x", "http://a/b/c/g#s/./x"},
      {base, "g#s/../x", "http://a/b/c/g#s/../x"},
      {base, "http:g", "http:g"},
  });
  expectAll(cases.data(), cases.size());
}

TEST(ResolveURL, PackReferences) {
  const char* pack = "https://torvelund.example/pack/pack.toml";
  const char* index = "https://torvelund.example/pack/index.toml";
  // The last segment of the base gives way to the reference: from /pack/index.toml, "mods/a.toml"
  // lands in /pack/mods/ and "../up.toml" in the root. A reference starting with "//" takes over
  // just the scheme. Escaping works on UTF-8 bytes, so the three Cyrillic letters become six
  // escapes, and the lower-case %2f must not be rewritten as %2F or decoded into a slash.
  const auto cases = std::to_array<Case>({
      {pack, "index.toml", "https://torvelund.example/pack/index.toml"},
      {index, "mods/a.toml", "https://torvelund.example/pack/mods/a.toml"},
      {index, "../up.toml", "https://torvelund.example/up.toml"},
      {index, "/other/x.toml", "https://torvelund.example/other/x.toml"},
      {index, "//cdn.example/f.jar", "https://cdn.example/f.jar"},
      {index, "https://cdn.example:8443/m/a.jar?x=1", "https://cdn.example:8443/m/a.jar?x=1"},
      // What may not stand in a path is escaped; escapes already there stay as written.
      {index, "mods/my mod.jar", "https://torvelund.example/pack/mods/my%20mod.jar"},
      {index, "mods/мод.jar", "https://torvelund.example/pack/mods/%D0%BC%D0%BE%D0%B4.jar"},
      {index, "mods/a%2fb%20c.jar", "https://torvelund.example/pack/mods/a%2fb%20c.jar"},
      {index, "mods/a\"b<c>{d}|e^`.jar",
       "https://torvelund.example/pack/mods/a%22b%3Cc%3E%7Bd%7D%7Ce%5E%60.jar"},
      {index, "mods/a!$&'()*+,;=:@~.jar",
       "https://torvelund.example/pack/mods/a!$&'()*+,;=:@~.jar"},
      {index, "https://cdn.example/a b/c.jar", "https://cdn.example/a%20b/c.jar"},
      // An absolute reference ignores the base, whatever it is.
      {"https://a.example/x", "HTTPS://b.example/y", "https://b.example/y"},
  });
  expectAll(cases.data(), cases.size());
}

TEST(ResolveURL, InputThatDoesNotParseGivesTheReferenceUnchanged) {
  const char* base = "https://torvelund.example/pack/index.toml";
  // Each reference in the first group breaks a different rule: an escape needs two hex digits,
  // control characters are refused, a scheme cannot be empty or start with a digit, a port is
  // digits, and a host has no spaces. A space in a path is no such error; it gets escaped.
  const auto cases = std::to_array<Case>({
      // the reference does not parse
      {base, "mods/a%zz.jar", "mods/a%zz.jar"},
      {base, "mods/a%2.jar", "mods/a%2.jar"},
      {base, "mods/a%", "mods/a%"},
      {base, "mods/a\tb.jar", "mods/a\tb.jar"},
      {base, "mods/a\nb.jar", "mods/a\nb.jar"},
      {base, "1mod:a.jar", "1mod:a.jar"},
      {base, ":a.jar", ":a.jar"},
      {base, "https://cdn.example:80x/a", "https://cdn.example:80x/a"},
      {base, "https://cdn example/a", "https://cdn example/a"},
      // the base does not parse: even a relative reference comes back as it is
      {"https://torvelund example/pack/", "index.toml", "index.toml"},
      {"https://torvelund.example:port/pack/", "index.toml", "index.toml"},
      {"https://torvelund.example/%zz/", "../index.toml", "../index.toml"},
      {"\x01https://torvelund.example/", "index.toml", "index.toml"},
  });
  expectAll(cases.data(), cases.size());
}

TEST(URLHostPath, HostPortAndPathOnly) {
  struct HostCase {
    const char* url;
    const char* want;
  };
  // Scheme, user, query and fragment go, the port stays, and the path is unescaped, so "a%20b"
  // reads "a b". The result is therefore not an address that can be requested again. The last row
  // does not parse, because of the space in its host, and comes back whole with its scheme.
  const auto cases = std::to_array<HostCase>({
      {"https://torvelund.example/pack/pack.toml", "torvelund.example/pack/pack.toml"},
      {"http://127.0.0.1:8080/api/info?x=1#top", "127.0.0.1:8080/api/info"},
      {"https://user@host.example/a%20b", "host.example/a b"},
      {"https://host.example", "host.example"},
      {"https://host example/x", "https://host example/x"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(urlHostPath(cases[i].url), cases[i].want);
  }
}

}  // namespace
}  // namespace tv
