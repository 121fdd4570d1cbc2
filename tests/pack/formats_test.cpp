/*
 * Tests the decoders of the pack's three kinds of TOML documents, pack, index and metafile,
 * together with the helpers that derive keys, hash formats, target paths and case-folded names
 * from them. Unknown keys are ignored and missing ones leave defaults, but a known key of the
 * wrong type fails the whole document with a message that names the key. The index has two
 * decoders: one reads the document at once and serves as the reference, the other works in runs of
 * a given size and must give the same result or the same error text. Generated indexes of
 * thousands of entries bring that second decoder to many runs.
 */
#include "pack/formats.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "pack/fold_case.h"
#include "support/status_matchers.h"

namespace tv {
namespace {

// The unknown keys have types the decoder has no field for, such as a float with an exponent, an
// inline table and a whole [options] table. They have to be stepped over, both at the top and
// inside [index], without disturbing the known keys after them.
TEST(PackToml, DecodesEveryKeyAndIgnoresUnknownOnes) {
  auto pack = decodePackToml(R"(
name = "Torvelund"
version = "2.4"
extra = 7
weight = 6.02e+23
ratio = -0.5
[index]
file = "index.toml"
hash-format = "sha256"
hash = "ABCDEF"
something = { nested = true }
[versions]
minecraft = "1.21.1"
neoforge = "21.1.77"
[options]
x = 1
)");
  ASSERT_OK(pack);
  EXPECT_EQ(pack->Name, "Torvelund");
  EXPECT_EQ(pack->Version, "2.4");
  EXPECT_EQ(pack->Index.File, "index.toml");
  EXPECT_EQ(pack->Index.HashFormat, "sha256");
  // The hash keeps its capitals: decoding does not bring it to one case, so code that compares
  // hashes cannot count on lower case from here.
  EXPECT_EQ(pack->Index.Hash, "ABCDEF");
  ASSERT_TRUE(pack->Versions.has_value());
  EXPECT_EQ(*pack->Versions,
            (std::map<std::string, std::string>{{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}}));
}

TEST(PackToml, MissingKeysStayEmpty) {
  auto pack = decodePackToml("version = \"1\"\n");
  ASSERT_OK(pack);
  EXPECT_EQ(pack->Index.File, "");
  EXPECT_EQ(pack->Index.Hash, "");
  // A missing [versions] table stays distinct from a present one, which is why this field is
  // optional while the missing strings are merely empty.
  EXPECT_FALSE(pack->Versions.has_value());
}

TEST(PackFormats, WrongTypeFailsTheWholeDocument) {
  struct Case {
    const char* doc;
    const char* where;  // the key the message names
  };
  // Values are not converted: an unquoted 1.21 is a float and 1979-05-27 is a TOML date, and
  // neither may pass for a string. A plain value where a table belongs is reported under the
  // table's own name, "index".
  const auto packCases = std::to_array<Case>({
      {"version = 1\n", "version"},
      {"[index]\nfile = true\n", "index.file"},
      {"index = \"index.toml\"\n", "index"},
      {"[versions]\nminecraft = 1.21\n", "versions.minecraft"},
      {"name = 1979-05-27\n", "name"},
  });
  for (size_t i = 0; i < packCases.size(); ++i) {
    auto pack = decodePackToml(packCases[i].doc);
    ASSERT_FALSE(pack.ok()) << "pack case " << i;
    EXPECT_NE(pack.error().message().find(packCases[i].where), std::string::npos)
        << "pack case " << i << ": " << pack.error().message();
  }

  // Entries are counted from zero in the message: the bad metafile below belongs to the second
  // [[files]], hence files[1]. A bad element that is not a table at all is named without a key, as
  // files[0].
  const auto indexCases = std::to_array<Case>({
      {"hash-format = 1\n", "hash-format"},
      {"files = \"x\"\n", "files"},
      {"files = [1]\n", "files[0]"},
      {"[[files]]\nfile = \"a\"\n[[files]]\nfile = \"b\"\nmetafile = \"yes\"\n",
       "files[1].metafile"},
      {"[[files]]\nfile = \"a\"\npreserve = 1\n", "files[0].preserve"},
  });
  for (size_t i = 0; i < indexCases.size(); ++i) {
    auto index = decodeIndexToml(indexCases[i].doc);
    ASSERT_FALSE(index.ok()) << "index case " << i;
    EXPECT_NE(index.error().message().find(indexCases[i].where), std::string::npos)
        << "index case " << i << ": " << index.error().message();
  }

  // The ids must be TOML integers, so both the quoted "5433036" and the fraction 1.5 are refused.
  // Tables inside tables show up as a dotted path, down to update.curseforge.file-id.
  const auto metaCases = std::to_array<Case>({
      {"filename = 5\n", "filename"},
      {"side = false\n", "side"},
      {"download = 3\n", "download"},
      {"[download]\nurl = [\"a\"]\n", "download.url"},
      {"option = true\n", "option"},
      {"[option]\noptional = \"true\"\n", "option.optional"},
      {"[option]\noptional = true\ndefault = 1\n", "option.default"},
      {"[option]\ndescription = [\"Шейдеры\"]\n", "option.description"},
      {"update = 1\n", "update"},
      {"[update]\ncurseforge = \"x\"\n", "update.curseforge"},
      {"[update.curseforge]\nfile-id = \"5433036\"\n", "update.curseforge.file-id"},
      {"[update.curseforge]\nproject-id = 1.5\n", "update.curseforge.project-id"},
  });
  for (size_t i = 0; i < metaCases.size(); ++i) {
    auto meta = decodeMetaToml(metaCases[i].doc);
    ASSERT_FALSE(meta.ok()) << "meta case " << i;
    EXPECT_NE(meta.error().message().find(metaCases[i].where), std::string::npos)
        << "meta case " << i << ": " << meta.error().message();
  }
}

// A mod as the pack tool writes every file it takes from CurseForge: no url,
// the file named by its ids.
TEST(MetaToml, ACurseForgeFileIsNamedByItsIds) {
  auto meta = decodeMetaToml(R"(name = "Applied Energistics 2"
filename = "appliedenergistics2-19.0.20.jar"
side = "both"

[download]
hash-format = "sha1"
hash = "b023fe4daf1379f0f4233bea02ba112f3854db3e"
mode = "metadata:curseforge"

[update]
[update.curseforge]
file-id = 5433036
project-id = 699872
)");
  ASSERT_OK(meta);
  EXPECT_TRUE(meta->fromCurseForge());
  EXPECT_EQ(meta->Download.URL, "");
  EXPECT_EQ(meta->Update.CurseForge.FileID, 5433036);
  EXPECT_EQ(meta->Update.CurseForge.ProjectID, 699872);

  // Without the CurseForge mode the file is taken by its url, and the absent ids read as 0.
  auto byURL = decodeMetaToml("[download]\nurl = \"https://x/a.jar\"\nmode = \"url\"\n");
  ASSERT_OK(byURL);
  EXPECT_FALSE(byURL->fromCurseForge());
  EXPECT_EQ(byURL->Update.CurseForge.FileID, 0);
}

// The second line opens with two brackets and closes with one. The message begins with that line's
// number, counted from 1.
TEST(PackFormats, SyntaxErrorNamesTheLine) {
  auto index = decodeIndexToml("hash-format = \"sha256\"\n[[files]\n");
  ASSERT_FALSE(index.ok());
  EXPECT_TRUE(index.error().message().starts_with("строка 2: ")) << index.error().message();
}

// The raw string hands TOML two backslashes, which it reads as one, so the first entry's name is
// config\a.toml; the key and the target both turn that into a forward slash. Entries must also
// come out in document order.
TEST(IndexToml, DecodesEntriesInOrderWithDerivedKeysFormatsAndTargets) {
  auto index = decodeIndexToml(R"(
hash-format = "sha1"
[[files]]
file = "config\\a.toml"
hash = "11"
unknown = "x"
[[files]]
file = "mods/b.toml"
hash = "22"
hash-format = "sha512"
metafile = true
[[files]]
file = "options.txt"
hash = "33"
preserve = true
alias = "config/Options.txt"
)");
  ASSERT_OK(index);
  ASSERT_EQ(index->Files.size(), 3u);
  const IndexFile& a = index->Files[0];
  const IndexFile& b = index->Files[1];
  const IndexFile& c = index->Files[2];
  EXPECT_EQ(entryKey(a), "config/a.toml");
  // The first entry has no hash-format and takes the index's sha1; the second one's own sha512
  // wins over it.
  EXPECT_EQ(entryFormat(*index, a), "sha1");
  EXPECT_EQ(plainTarget(a), "config/a.toml");
  EXPECT_FALSE(a.Metafile);
  EXPECT_TRUE(b.Metafile);
  EXPECT_EQ(entryFormat(*index, b), "sha512");
  EXPECT_TRUE(c.Preserve);
  // The alias moves the target but not the key: the entry is still known as options.txt while its
  // file goes to config/Options.txt.
  EXPECT_EQ(entryKey(c), "options.txt");
  EXPECT_EQ(plainTarget(c), "config/Options.txt");
}

// A generated index of n entries, each line ended with eol; the entry at
// `odd` (if any) carries the extra line.
std::string generatedIndex(size_t n, std::string_view eol, size_t odd = SIZE_MAX,
                           std::string_view extra = "") {
  std::string doc = "hash-format = \"sha256\"";
  doc += eol;
  for (size_t i = 0; i < n; ++i) {
    doc += "[[files]]";
    doc += eol;
    doc += format("file = \"mods/file-%zu.jar\"", i);
    doc += eol;
    // The entry's number in hex, padded to the 64 digits of a sha256, so an entry that is lost,
    // doubled or moved shows in its hash as well as in its name.
    doc += format("hash = \"%064zx\"", i);
    doc += eol;
    // Every eighth entry has a fourth line, which keeps entries from all having one shape; the
    // line count in AnErrorNamesTheWholeDocumentsLineAndEntry relies on this.
    if (i % 8 == 0) {
      doc += "metafile = true";
      doc += eol;
    }
    // The extra text comes last in its entry, after any metafile line. With the default odd no
    // entry matches, as i stays below n.
    if (i == odd) {
      doc += extra;
      doc += eol;
    }
  }
  return doc;
}

TEST(IndexToml, DecodesLikeTheWholeDocumentWhateverItsShape) {
  struct Case {
    std::string doc;
    // Whether the whole document decodes. A broken one may fail with any
    // error of the whole decoder's: the case is that the decoder by pieces
    // gives the same one, text for text (the texts are tested above).
    bool ok;
  };
  // Many rows set traps for a decoder that cuts the text at [[files]] lines. Such a line inside a
  // multi-line string is content, not an entry, and inside an array it is a syntax error. A table
  // like [extra] given twice is wrong even with entries between the two, so a piece cannot be
  // judged alone. [files.more] belongs to the entry before it. Other rows probe the line ends:
  // "\r\n" is fine, a lone "\r" is not.
  const std::vector<Case> cases = {
      {"", true},
      {"hash-format = \"sha1\"\n", true},
      {"[[files]]\nfile = \"a\"\n[[files]]\nfile = \"b\"", true},  // no newline at the end
      {"hash-format = \"sha1\"\r\n[[files]]\r\nfile = \"a\"\r\nhash = \"1\"\r\n", true},
      {"\xEF\xBB\xBF[[files]]\nfile = \"a\"\n", true},
      {"\xEF\xBB\xBFhash-format = \"md5\"\n[[files]]\nfile = \"a\"\n", true},
      {"# about\n\nhash-format = \"sha1\" # default\n\n[[files]]\n  file = \"a\"  # x\n\n"
       "# next\n[[files]]\n\tfile=\"b\"\n",
       true},
      {"  [[files]]\nfile = \"a\"\n[[files]]\nfile = \"b\"\n", true},
      {"[[files]]\nfile = \"a\"\n[[ files ]]\nfile = \"b\"\n[[files]] # c\nfile = \"c\"\n", true},
      {"[[files]]\nfile = \"a\"\n[[files]]x = 1\n", false},
      {"[meta]\nx = 1\n[[files]]\nfile = \"a\"\n", true},
      {"[[files]]\nfile = \"a\"\n[extra]\nx = 1\n[[files]]\nfile = \"b\"\n", true},
      {"[[files]]\nfile = \"a\"\n[extra]\n[[files]]\nfile = \"b\"\n[extra]\n", false},
      {"[[files]]\nfile = \"a\"\n[files.more]\nx = 1\n[[files]]\nfile = \"b\"\n", true},
      {"[[files]]\nfile = \"a\"\nmore.x = 1\nmore.y = { z = [1, 2] }\n", true},
      {"files = []\n[[files]]\nfile = \"a\"\n", false},
      {"[files]\n[[files]]\nfile = \"a\"\n", false},
      {"files.x = 1\n[[files]]\nfile = \"a\"\n", false},
      {"[[files]]\nfile = \"\"\"\n[[files]]\nfile = 'b'\n\"\"\"\n", true},
      {"[[files]]\nfile = '''\n[[files]]\n'''\nhash = \"1\"\n", true},
      {"[[files]]\nfile = \"a\"\nx = [\n[[files]]\n]\n", false},
      {"[[files]]\nfile = \"a\"\nx = [\n  [1],\n  2,\n]\n[[files]]\nfile = \"b\"\n", true},
      {"[[files]]\nfile = \"a\"\nx = [\n  1,\n  2,\n]\n[[files]]\nfile = \"b\"\n", true},
      {"[[files]]\nfile = \"a\"\nfile = \"b\"\n", false},
      {"[[files]]\nfile = \"a\"\n[[files]]\nfile = 7\n", false},
      {"[[files]]\nfile = \"a\"\n[[files]]\nfile = \"b\n", false},
      {"[[files]]\nfile = \"a\xff\"\n", false},
      {"[[files]]\rfile = \"a\"\n", false},
      {"[[files]]\nfiles = 1\nhash-format = \"x\"\n", true},
      {"[[files]]\nfile = \"a\"\n]\n", false},
      // Lines a reader of the plainest shape could take wrongly.
      {"[[files]]\nfile = \"a\"\r", false},
      {"[[files]]\nfile = \"a\" \t\nhash=\"\"\nmetafile =true\npreserve= false\n", true},
      {"[[files]]\nfile = \"a=b\"\nalias = \"x y\"\ntrue = false\nx-1_Y = \"z\"\n", true},
      {"[[files]]\nfile = \"a\" \"b\"\n", false},
      {"[[files]]\nfile = \"a\tb\"\nhash = \"c\\\\d\"\n", true},
      {"[[files]]\nfile = \"a\x7f\"\n", false},
      {"[[files]]\nfile = \"моды/Ключ.jar\"\n", true},
      {"[[files]]\nmetafile = \"true\"\n", false},
      {"[[files]]\nfile = true\n", false},
      {"[[files]]\nmetafile = TRUE\n", false},
      {"[[files]]\nfile = \"a\"\n[[files]]  \nfile = \"a\"\n", true},
      {"[[files]]\nfile = \"a\"\nx = 1\ny = 2.5\nz = [\"q\"]\n", true},
      {"[[files]]\n\"file\" = \"a\"\nfile = \"b\"\n", false},
      {"[[files]]\nfile = \"a\"\n[[files]]\nfile = \"b\"\n[[files]]\nhash = \"c\"\nhash = \"d\"\n",
       false},
      {generatedIndex(3000, "\n"), true},
      {generatedIndex(3000, "\r\n"), true},
      {generatedIndex(3000, "\n", 2999, "preserve = \"yes\""), false},
      {generatedIndex(3000, "\n", 1500, "hash = \"again\""), false},
      {generatedIndex(3000, "\n", 1500, "[other]"), true},
      {generatedIndex(3000, "\n", 2000, "file2 = '''\n[[files]]\n'''"), true},
      {generatedIndex(3000, "\n", 2000, "x = [\n[[files]]\n]"), false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The reference result is checked against the row first, so that two decoders failing alike
    // cannot pass for agreement on a document that ought to decode.
    const auto whole = decodeIndexTomlAtOnce(cases[i].doc);
    ASSERT_EQ(whole.ok(), cases[i].ok)
        << "case " << i << (whole.ok() ? "" : ": " + whole.error().message());
    // One entry a run, and the runs used for real indexes.
    for (const size_t runBytes : {size_t{1}, kIndexRunBytes}) {
      const auto inPieces = decodeIndexToml(cases[i].doc, runBytes);
      ASSERT_EQ(inPieces.ok(), whole.ok()) << "case " << i << ", runs of " << runBytes;
      if (whole.ok()) {
        // Compares the whole decoded index, so the fields outside the entries, such as the default
        // hash format, have to survive the cutting too.
        EXPECT_TRUE(*inPieces == *whole) << "case " << i << ", runs of " << runBytes;
      } else {
        EXPECT_EQ(inPieces.error().message(), whole.error().message())
            << "case " << i << ", runs of " << runBytes;
      }
    }
  }
}

TEST(IndexToml, LargeIndexKeepsEveryEntryInOrder) {
  const auto index = decodeIndexToml(generatedIndex(5000, "\r\n"));
  ASSERT_OK(index);
  EXPECT_EQ(index->HashFormat, "sha256");
  ASSERT_EQ(index->Files.size(), 5000u);
  // Asserts rather than expects, so that a shift by one entry stops at the first mismatch instead
  // of printing thousands.
  for (size_t i = 0; i < index->Files.size(); ++i) {
    const IndexFile& entry = index->Files[i];
    ASSERT_EQ(entry.File, format("mods/file-%zu.jar", i));
    ASSERT_EQ(entry.Hash, format("%064zx", i));
    ASSERT_EQ(entry.Metafile, i % 8 == 0);
  }
}

TEST(IndexToml, AnErrorNamesTheWholeDocumentsLineAndEntry) {
  // The head's line, then the entries before entry 4000 (every eighth has a
  // fourth line), then entry 4000's header, "file", "hash" and "metafile".
  const auto index = decodeIndexToml(generatedIndex(5000, "\n", 4000, "alias = false"));
  ASSERT_FALSE(index.ok());
  // 1 + 12000 + 500 + 4 + 1 = 12506. A decoder by pieces has to add the lines and entries before
  // its piece; numbers counted from the start of a run would come out smaller.
  const size_t line = 1 + 4000 * 3 + 4000 / 8 + 4 + 1;
  EXPECT_EQ(
      index.error().message(),
      format("строка %zu: files[4000].alias: ожидается строка, а не логическое значение", line));
}

// [update.modrinth] stands where the CurseForge ids could be, but it is an unknown key there and
// must not fail the document.
TEST(MetaToml, DecodesTheDownloadTable) {
  auto meta = decodeMetaToml(R"(
name = "Sodium"
filename = "sodium-1.0.jar"
side = "both"
[download]
url = "https://cdn.example/sodium-1.0.jar"
hash-format = "sha512"
hash = "abc"
mode = "url"
[update.modrinth]
mod-id = "AANobbMI"
)");
  ASSERT_OK(meta);
  EXPECT_EQ(meta->Filename, "sodium-1.0.jar");
  EXPECT_EQ(meta->Side, "both");
  EXPECT_EQ(meta->Download.URL, "https://cdn.example/sodium-1.0.jar");
  EXPECT_EQ(meta->Download.HashFormat, "sha512");
  EXPECT_EQ(meta->Download.Hash, "abc");
  EXPECT_EQ(meta->Download.Mode, "url");
}

TEST(MetaToml, DecodesTheOptionTable) {
  struct Case {
    const char* doc;
    bool optional, byDefault;
    const char* description;
  };
  // The fields are read independently: the last row has a default of true without being optional,
  // and decoding keeps both as written instead of correcting one by the other. A missing [option]
  // table gives the same values as one with nothing set.
  const auto cases = std::to_array<Case>({
      {"filename = \"a.jar\"\n", false, false, ""},
      {"[option]\noptional = true\n", true, false, ""},
      {"[option]\noptional = true\ndefault = true\ndescription = \"Шейдеры: красивее\"\n", true,
       true, "Шейдеры: красивее"},
      {"[option]\ndefault = true\nunknown = 3\n", false, true, ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto meta = decodeMetaToml(cases[i].doc);
    ASSERT_OK(meta);
    EXPECT_EQ(meta->Option.Optional, cases[i].optional);
    EXPECT_EQ(meta->Option.Default, cases[i].byDefault);
    EXPECT_EQ(meta->Option.Description, cases[i].description);
  }
  // A quoted word is not a boolean, whatever it says. The full text is compared here: the line,
  // the dotted key, then the type expected and the type found.
  EXPECT_ERROR(decodeMetaToml("[option]\noptional = \"да\"\n"), ErrorKind::Other,
               "строка 2: option.optional: ожидается логическое значение, а не строка");
}

TEST(MetaTarget, JoinsTheKeysFolderWithTheFileName) {
  struct Case {
    const char* key;
    const char* filename;
    const char* target;
  };
  // The name replaces the last segment of the key and the joined path is then cleaned:
  // "./mods//x.toml" with y.jar gives mods/y.jar. Cleaning also resolves "..", so mods/.. becomes
  // ".", the folder itself; a caller cannot assume that the result names a file.
  const auto cases = std::to_array<Case>({
      {"mods/x.toml", "x-1.2.jar", "mods/x-1.2.jar"},
      {"x.toml", "x.jar", "x.jar"},
      {"a/b/c.toml", "d.jar", "a/b/d.jar"},
      {"./mods//x.toml", "y.jar", "mods/y.jar"},
      {"mods/x.toml", "..", "."},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(metaTarget(cases[i].key, cases[i].filename), cases[i].target) << "case " << i;
  }
}

TEST(FoldCase, LowersTheLettersOfWindowsFileNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A fixed offset per alphabet is not enough. Ё lies further from ё than А from а, and × sits
  // among the Latin capitals without having a small form. Ā has an even code and Ĺ and Ž odd ones,
  // yet each small letter is the next code. Bytes that are not valid UTF-8 and scripts without
  // case pass through unchanged.
  const auto cases = std::to_array<Case>({
      {"Mods/Sodium-1.0.JAR", "mods/sodium-1.0.jar"},
      {"МОДЫ/Ёлка-Я.jar", "моды/ёлка-я.jar"},
      {"Ünïcode/ÀÞ×", "ünïcode/àþ×"},
      {"ΑΒΓ/Ωμέγα", "αβγ/ωμέγα"},
      {"ĀĹŽ", "āĺž"},
      {"already lower 123", "already lower 123"},
      {"\xff\xfe bad", "\xff\xfe bad"},
      {"日本語", "日本語"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(foldCase(cases[i].in), cases[i].out) << "case " << i;
  }
}

}  // namespace
}  // namespace tv
