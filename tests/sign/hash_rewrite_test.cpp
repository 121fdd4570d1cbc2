// Digests written into a document's own text: exactly the hash values
// change, wherever the parser says they stand, and a hash that is missing
// is added where the document stays valid.
#include "hash_rewrite.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/status_matchers.h"

namespace tv::sign {
namespace {

TEST(HashRewrite, EntryHashesChangeAndNothingElse) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> hashes;
    std::string after;
  };
  const auto cases = std::to_array<Case>({
      {"a table's hash, its comment and the other entry kept",
       "# files\nhash-format = \"sha256\"\n\n[[files]]\nfile = \"a.txt\"\nhash = \"00\" # old\n\n"
       "[[files]]\nfile = \"b.txt\"\nhash = \"11\"\n",
       {"aa", ""},
       "# files\nhash-format = \"sha256\"\n\n[[files]]\nfile = \"a.txt\"\nhash = \"aa\" # old\n\n"
       "[[files]]\nfile = \"b.txt\"\nhash = \"11\"\n"},
      {"literal quotes stay literal; an empty hash filled",
       "[[files]]\nfile = 'a.txt'\nhash = ''\n",
       {"bb"},
       "[[files]]\nfile = 'a.txt'\nhash = 'bb'\n"},
      {"an inline entry after Cyrillic text on its line",
       "files = [ { file = \"config/настройки.toml\", hash = \"00\" }, { file = \"ё\", hash = "
       "\"11\" } ]\n",
       {"", "cc"},
       "files = [ { file = \"config/настройки.toml\", hash = \"00\" }, { file = \"ё\", hash = "
       "\"cc\" } ]\n"},
      {"a hash written with escapes and Cyrillic before it",
       "[[files]]\nfile = \"моды/a\\\"b.jar\"\nmetafile = true\nhash = \"\\u0030\\\"\"\n",
       {"dd"},
       "[[files]]\nfile = \"моды/a\\\"b.jar\"\nmetafile = true\nhash = \"dd\"\n"},
      {"a byte order mark and CRLF line ends",
       "\xEF\xBB\xBFhash-format = \"sha1\"\r\n[[files]]\r\nfile = \"a\"\r\nhash = \"00\"\r\n",
       {"ee"},
       "\xEF\xBB\xBFhash-format = \"sha1\"\r\n[[files]]\r\nfile = \"a\"\r\nhash = \"ee\"\r\n"},
      {"a missing hash goes on a line after file, its comment kept there",
       "[[files]]\nfile = \"a\" # the config\nmetafile = true\n",
       {"ff"},
       "[[files]]\nfile = \"a\" # the config\nhash = \"ff\"\nmetafile = true\n"},
      {"a missing hash with CRLF, and at the very end of the text",
       "[[files]]\r\nfile = \"a\"\r\n[[files]]\r\nfile = \"b\"",
       {"01", "02"},
       "[[files]]\r\nfile = \"a\"\r\nhash = \"01\"\r\n[[files]]\r\nfile = \"b\"\nhash = \"02\""},
      {"a missing hash inside the braces of an inline entry",
       "files = [{file = \"ж.txt\", preserve = true}]\n",
       {"03"},
       "files = [{file = \"ж.txt\", hash = \"03\", preserve = true}]\n"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << i << ": " << cases[i].name);
    Result<std::string> after = withEntryHashes(cases[i].before, cases[i].hashes);
    ASSERT_OK(after);
    EXPECT_EQ(*after, cases[i].after);
  }
}

TEST(HashRewrite, IndexHashOfPackToml) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const auto cases = std::to_array<Case>({
      {"replaced, the tables around it kept",
       "name = \"Торвелунд\"\n[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\nhash = "
       "\"00\"\n\n[versions]\nminecraft = \"1.21.1\"\n",
       "name = \"Торвелунд\"\n[index]\nfile = \"index.toml\"\nhash-format = \"sha256\"\nhash = "
       "\"ab\"\n\n[versions]\nminecraft = \"1.21.1\"\n"},
      {"added after hash-format", "[index]\nhash-format = \"sha256\"\nfile = \"index.toml\"\n",
       "[index]\nhash-format = \"sha256\"\nhash = \"ab\"\nfile = \"index.toml\"\n"},
      {"an inline index",
       "index = { file = \"index.toml\", hash-format = \"sha256\", hash = \"\" }\n",
       "index = { file = \"index.toml\", hash-format = \"sha256\", hash = \"ab\" }\n"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << i << ": " << cases[i].name);
    Result<std::string> after = withIndexHash(cases[i].before, "ab");
    ASSERT_OK(after);
    EXPECT_EQ(*after, cases[i].after);
  }
}

TEST(HashRewrite, RefusesWhatItCannotEditInPlace) {
  EXPECT_ERROR(withEntryHashes("[[files]]\nfile = \"a\"\nhash = \"\"\"00\"\"\"\n", {"aa"}),
               ErrorKind::Other,
               "index.toml: запись 1: строка 3: hash не записан строкой в одну строку");
  EXPECT_ERROR(withEntryHashes("[[files]]\nhash = 5\n", {"aa"}), ErrorKind::Other,
               "index.toml: запись 1: строка 2: hash не записан строкой в одну строку");
  EXPECT_ERROR(withEntryHashes("[[files]]\nalias = \"b\"\n", {"aa"}), ErrorKind::Other,
               "index.toml: запись 1: нет hash и некуда его вписать");
  EXPECT_ERROR(withEntryHashes("[[files]]\nfile = \"a\"\n", {"aa", "bb"}), ErrorKind::Other,
               "index.toml: записей 1, а хешей 2");
  EXPECT_ERROR(withIndexHash("version = \"1\"\n", "ab"), ErrorKind::Other, "pack.toml: нет index");
}

}  // namespace
}  // namespace tv::sign
