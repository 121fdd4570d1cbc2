// Documents and records against a real test site: asked for conditionally
// with kept validators, inflated when the site compresses them (the caps
// counting the decoded bytes), while downloads are never asked for an
// encoding.
#include <gtest/gtest.h>

#include <array>

#include "base/file.h"
#include "net/download.h"
#include "net/hash.h"
#include "net/http.h"
#include "net/kept_documents.h"
#include "net/records.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/test_site.h"

namespace tv {
namespace {

using test::TestSite;

ContextPtr background() { return Context::background(); }

// The tests compare this as text, so it is in the form the Last-Modified and If-Modified-Since
// headers use. The changed document below is dated one day later.
constexpr const char* kDate = "Wed, 30 Dec 2026 10:00:00 GMT";

// Each case asks for one path three times: plainly, with the kept document while the site still
// has it, and with the same kept document after the site has changed it.
TEST(ConditionalFetch, TheKeptValidatorIsSentAndA304StandsForTheKeptBytes) {
  struct Case {
    const char* name;
    TestSite::DocumentOptions served;
    const char* header;  // the request header that carries the validator
    std::string value;
  };
  // The expected value is the served validator character for character, so the quotes and the W/
  // of a weak ETag have to survive being kept and sent back. In the last row the site gives both
  // validators, and the header looked at is If-None-Match.
  const auto cases = std::to_array<Case>({
      {"ETag", {.etag = "\"e1\""}, "If-None-Match", "\"e1\""},
      {"weak ETag", {.etag = "W/\"e1\""}, "If-None-Match", "W/\"e1\""},
      {"Last-Modified only", {.lastModified = kDate}, "If-Modified-Since", kDate},
      {"both: the ETag decides",
       {.etag = "\"e2\"", .lastModified = kDate},
       "If-None-Match",
       "\"e2\""},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A site for each case, so the hit count and the last seen headers start from nothing.
    TestSite site;
    site.serveDocument("/doc", "first version", test.served);
    auto first = fetchDocument(background(), site.url("/doc"), kMiB);
    ASSERT_OK(first);
    EXPECT_FALSE(first->notModified);
    EXPECT_EQ(first->document.bytes, "first version");
    EXPECT_EQ(first->document.etag, test.served.etag);
    EXPECT_EQ(first->document.lastModified, test.served.lastModified);
    EXPECT_EQ(site.lastHeader("/doc", test.header), "") << "nothing kept, nothing to ask with";

    auto again = fetchDocument(background(), site.url("/doc"), kMiB, &first->document);
    ASSERT_OK(again);
    EXPECT_TRUE(again->notModified);
    // A 304 carries no body, so the text here can only come from the kept document passed in. The
    // comparison covers the whole document, validators included.
    EXPECT_EQ(again->document, first->document);
    EXPECT_EQ(site.lastHeader("/doc", test.header), test.value);
    // One full answer and one 304: the 304 is enough, and no further request follows it.
    EXPECT_EQ(site.hits("/doc"), 2);

    // The document changes on the site: the full answer with its new validators.
    TestSite::DocumentOptions changed = test.served;
    // Only the validators the case already had are changed, so the site goes on offering the same
    // kinds and the old one no longer matches.
    if (!changed.etag.empty()) changed.etag = "\"changed\"";
    if (!changed.lastModified.empty()) changed.lastModified = "Thu, 31 Dec 2026 10:00:00 GMT";
    site.serveDocument("/doc", "second version", changed);
    // The document passed is still the first one, so its outdated validator is what the site has
    // to turn down.
    auto changedAnswer = fetchDocument(background(), site.url("/doc"), kMiB, &first->document);
    ASSERT_OK(changedAnswer);
    EXPECT_FALSE(changedAnswer->notModified);
    EXPECT_EQ(changedAnswer->document.bytes, "second version");
    EXPECT_EQ(changedAnswer->document.etag, changed.etag);
  }
}

// The site answers 304 whatever it is asked. Kept bytes without a validator cannot have been
// confirmed by that answer, so the fetch must report an error and not hand them back as current.
TEST(ConditionalFetch, A304ThatNothingAskedForIsStillAnError) {
  TestSite site;
  site.serve("/pack/pack.toml", "", 304);
  const KeptDocument withoutValidators{"kept bytes", "", ""};
  EXPECT_ERROR(fetchDocument(background(), site.url("/pack/pack.toml"), kMiB, &withoutValidators),
               ErrorKind::Other, site.host() + "/pack/pack.toml: ответ 304");
  // Both headers are empty, which shows that the request was a plain one and the 304 really came
  // unasked.
  EXPECT_EQ(site.lastHeader("/pack/pack.toml", "If-None-Match"), "");
  EXPECT_EQ(site.lastHeader("/pack/pack.toml", "If-Modified-Since"), "");
}

// A line break inside a validator would end its header line, and the rest would be read as a
// header of its own, here X-Injected. The whole validator is left out rather than trimmed, so the
// request becomes unconditional and brings the full document.
TEST(ConditionalFetch, AKeptValidatorThatCouldBreakTheRequestIsNotSent) {
  TestSite site;
  site.serveDocument("/doc", "the document", {.etag = "\"e1\""});
  for (const KeptDocument& kept : {KeptDocument{"kept", "\"e1\"\r\nX-Injected: 1", ""},
                                   KeptDocument{"kept", "", "Wed, 30 Dec\n2026"}}) {
    auto fetched = fetchDocument(background(), site.url("/doc"), kMiB, &kept);
    ASSERT_OK(fetched);
    EXPECT_FALSE(fetched->notModified);
    EXPECT_EQ(fetched->document.bytes, "the document");
    EXPECT_EQ(site.lastHeader("/doc", "X-Injected"), "");
    EXPECT_EQ(site.lastHeader("/doc", "If-None-Match"), "");
    EXPECT_EQ(site.lastHeader("/doc", "If-Modified-Since"), "");
  }
}

TEST(Gzip, DocumentsAskForItAndAreReadDecodedUpToTheirCap) {
  TestSite site;
  const std::string text = test::patternData(200000);
  site.serveDocument("/pack/index.toml", text, {.etag = "\"i\""});
  auto whole = fetchBytes(background(), site.url("/pack/index.toml"), kMiB);
  ASSERT_OK(whole);
  EXPECT_EQ(*whole, text);
  EXPECT_EQ(site.lastHeader("/pack/index.toml", "Accept-Encoding"), "gzip");

  // The cap counts decoded bytes: exactly the cap is whole, one more is cut.
  auto capped = fetchBytes(background(), site.url("/pack/index.toml"), 1000);
  // Reaching the cap is not an error: 200000 bytes under a cap of 1000 give an OK result holding
  // the first 1000. The status alone does not tell a caller that the text was cut.
  ASSERT_OK(capped);
  EXPECT_EQ(*capped, text.substr(0, 1000));
  site.serveDocument("/exact", std::string(1000, 'x'), {});
  auto exact = fetchBytes(background(), site.url("/exact"), 1000);
  ASSERT_OK(exact);
  EXPECT_EQ(*exact, std::string(1000, 'x'));
}

TEST(Gzip, ABombIsCutAtTheCap) {
  TestSite site;
  // 64 MiB of zeros in a few dozen KiB: only what the cap allows is inflated.
  const std::string bomb = TestSite::gzip(std::string(64 * kMiB, '\0'));
  // The packed body has to be far smaller than the 1 MiB cap, or the test would prove nothing: a
  // cap that counted received bytes would then not be reached, and the result below needs one that
  // counts decoded bytes.
  ASSERT_LT(bomb.size(), 100000u);
  site.serveEncoded("/api/news", bomb);
  auto capped = fetchBytes(background(), site.url("/api/news"), kMiB);
  ASSERT_OK(capped);
  EXPECT_EQ(*capped, std::string(kMiB, '\0'));
}

TEST(Gzip, BrokenOrUnknownEncodingsAreNamed) {
  TestSite site;
  const std::string packed = TestSite::gzip(test::patternData(50000));
  std::string flipped = packed;
  // The XOR always changes the byte, and the length stays the same, so this body is damaged
  // without being short and must give another error than the cut one.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  struct Case {
    const char* path;
    std::string body;
    std::string encoding;
    std::string error;
  };
  // A stream that ends too early, a stream that does not decode and an encoding that is not known
  // each have their own message, so the user can tell a broken connection from a bad answer.
  const auto cases = std::to_array<Case>({
      {"/cut", packed.substr(0, packed.size() / 2), "gzip", "сжатый ответ оборвался"},
      {"/flipped", flipped, "gzip", "сжатый ответ повреждён"},
      {"/plain", "not gzip at all", "gzip", "сжатый ответ повреждён"},
      {"/br", "whatever", "br", "сайт прислал ответ в неизвестном сжатии «br»"},
  });
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    site.serveEncoded(test.path, test.body, test.encoding);
    const std::string url = site.url(test.path);
    EXPECT_ERROR(fetchBytes(background(), url, kMiB), ErrorKind::Other,
                 "запрос " + url + ": " + test.error);
  }
  // Two members one after the other are one body, as gzip allows.
  site.serveEncoded("/two", TestSite::gzip("first ") + TestSite::gzip("second"));
  auto two = fetchBytes(background(), site.url("/two"), kMiB);
  ASSERT_OK(two);
  // A decoder that stopped at the end of the first member would give just "first ".
  EXPECT_EQ(*two, "first second");
}

TEST(Gzip, DownloadsNeverAskForAnEncodingAndResumeByteExact) {
  TestSite site;
  test::TempDir dir;
  // A document route would compress if asked: the download gets it as it is.
  const std::string body = test::patternData(100000);
  site.serveDocument("/pack/config.txt", body, {.etag = "\"c\""});
  const std::string dest = dir.join("config.txt");
  // The digest is that of the plain text, so a file stored in compressed form would fail the
  // check.
  ASSERT_OK(downloadVerified(background(), site.url("/pack/config.txt"), dest, "sha256", nullptr,
                             *hashBytes("sha256", body)));
  EXPECT_EQ(dir.read("config.txt"), body);
  EXPECT_EQ(site.lastHeader("/pack/config.txt", "Accept-Encoding"), "");

  // A download broken off and continued with Range asks for no encoding either.
  site.serveFile("/big.bin", {.size = 300000, .faulty = 1, .cutAfter = 100000});
  const std::string big = dir.join("big.bin");
  const std::string want = *hashBytes("sha256", test::patternData(300000));
  // The site breaks off after 100000 bytes, so the first try fails but leaves its part behind for
  // the next call with the same destination.
  EXPECT_FALSE(
      downloadVerified(background(), site.url("/big.bin"), big, "sha256", nullptr, want).ok());
  ASSERT_OK(downloadVerified(background(), site.url("/big.bin"), big, "sha256", nullptr, want));
  // Bytes 0 to 99999 are already there, so the second request starts at 100000. That offset fits
  // only if both answers carry the same unencoded bytes.
  EXPECT_EQ(site.lastHeader("/big.bin", "Range"), "bytes=100000-");
  EXPECT_EQ(site.lastHeader("/big.bin", "Accept-Encoding"), "");
  // 100000 bytes from the first try and 200000 from the second: nothing was sent twice.
  EXPECT_EQ(site.bytesSent("/big.bin"), 300000);
}

TEST(KeptDocuments, TheFileKeepsDocumentsAcrossStartsAndADamagedOneKeepsNothing) {
  test::TempDir dir;
  const std::string path = dir.join("kept.json");
  // The length is given because a string made from the literal alone would end at the zero byte.
  // The zero and the \xff check that a body need not be valid text to be kept in a JSON file.
  const KeptDocument doc{std::string("bytes\0with a zero and \xff", 23), "\"e\"", kDate};
  {
    KeptDocuments kept(path);
    kept.put("https://site/pack.toml", doc);
    ASSERT_OK(kept.save());
  }
  EXPECT_FALSE(pathExists(path + ".tmp"));
  // The object that wrote the file is gone by now, so what is found here was read from the disk.
  KeptDocuments reread(path);
  EXPECT_EQ(reread.find("https://site/pack.toml"), doc);
  EXPECT_EQ(reread.find("https://site/other"), std::nullopt);

  const std::string good = dir.read("kept.json");
  std::string otherBytes = good;
  // Six characters replace six, so the file keeps its shape and the digest is what gives the
  // change away. Should the body be stored in another form one day, find would return npos and
  // replace would throw, so the case cannot pass unnoticed.
  otherBytes.replace(otherBytes.find("Ynl0ZX"), 6, "Ynl0Zn");  // the body, its digest kept
  const auto damaged = std::to_array<std::pair<const char*, std::string>>({
      {"not JSON", "garbage"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"bytes that do not match their digest", otherBytes},
      {"another format", "{\"format\": 2, \"documents\": []}"},
  });
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    dir.write("kept.json", text);
    // The object is made after the damaged text is written. Damage is not reported as an error:
    // the lookup just finds nothing, as on a first start.
    KeptDocuments kept(path);
    EXPECT_EQ(kept.find("https://site/pack.toml"), std::nullopt);
  }
}

// A file grown past its cap (a damaged disk, a tool gone wrong) is nothing
// kept: the record is asked for in full rather than answered 304 for ever,
// and the file is written anew. One at the cap still reads.
TEST(KeptDocuments, AFileOverItsCapIsNothingKeptAndTheNextAnswerReplacesIt) {
  TestSite site;
  test::TempDir dir;
  site.serveDocument("/api/info", R"({"address":"play.example"})", {.etag = "\"i1\""});
  const std::string url = site.url("/api/info");
  // The kept copy and the site's copy share the ETag but differ in the address, so the address
  // read below tells which of the two was used.
  const std::string text =
      encodeKeptDocuments({{url, KeptDocument{R"({"address":"kept.example"})", "\"i1\"", ""}}});
  for (const int64_t size : {kKeptDocumentsFileCap, kKeptDocumentsFileCap + 1}) {
    SCOPED_TRACE(size);
    // Blanks after the JSON keep it valid at any size.
    dir.write("records.json", text + std::string(static_cast<size_t>(size) - text.size(), ' '));
    KeptDocuments kept(dir.join("records.json"));
    ServerInfo info;
    ASSERT_OK(getJSON(background(), url, info, &kept));
    if (size == kKeptDocumentsFileCap) {
      EXPECT_EQ(info.Address, "kept.example") << "the kept copy stood for a 304";
      EXPECT_EQ(site.lastHeader("/api/info", "If-None-Match"), "\"i1\"");
      // Writing the file anew would have dropped the blanks, so an unchanged size means that a 304
      // leaves the file alone.
      EXPECT_EQ(statPath(dir.join("records.json"))->size, size) << "nothing changed";
    } else {
      EXPECT_EQ(info.Address, "play.example");
      EXPECT_EQ(site.lastHeader("/api/info", "If-None-Match"), "");
      // The padding is gone, so getJSON has saved the new answer itself; the test does not call
      // save.
      EXPECT_LT(statPath(dir.join("records.json"))->size, 1000);
      EXPECT_EQ(KeptDocuments(dir.join("records.json")).find(url)->bytes,
                R"({"address":"play.example"})");
    }
  }
}

TEST(KeptDocuments, RecordsAreAskedConditionallyAndAKeptCopyThatNoLongerReadsIsAskedForAgain) {
  TestSite site;
  test::TempDir dir;
  KeptDocuments kept(dir.join("records.json"));
  site.serveDocument("/api/info", R"({"address":"play.example"})", {.etag = "\"i1\""});
  const std::string url = site.url("/api/info");
  // The first round gets the full record and keeps it, the second sends its ETag and decodes the
  // kept bytes after the 304. Both must read the same.
  for (int start = 0; start < 2; ++start) {
    ServerInfo info;
    ASSERT_OK(getJSON(background(), url, info, &kept));
    EXPECT_EQ(info.Address, "play.example");
  }
  EXPECT_EQ(site.hits("/api/info"), 2);
  EXPECT_EQ(site.lastHeader("/api/info", "If-None-Match"), "\"i1\"");

  // A kept copy that no longer decodes, under the validator the site still has.
  kept.put(url, KeptDocument{"{not json", "\"i1\"", ""});
  ServerInfo info;
  ASSERT_OK(getJSON(background(), url, info, &kept));
  EXPECT_EQ(info.Address, "play.example");
  EXPECT_EQ(site.hits("/api/info"), 4) << "a 304 for the bad copy, then the full answer";
  // This is the header of the fourth request. It has to go out without the validator, because the
  // site would answer 304 again and the unreadable copy would never be replaced.
  EXPECT_EQ(site.lastHeader("/api/info", "If-None-Match"), "");
  EXPECT_EQ(KeptDocuments(dir.join("records.json")).find(url)->bytes,
            R"({"address":"play.example"})");

  // A record without validators is kept as the last one read, and asked
  // for in full each time: nothing could ask for it conditionally.
  site.serve("/api/status", R"({"online":true})", 200, "application/json");
  for (int start = 0; start < 2; ++start) {
    ServerStatus status;
    ASSERT_OK(getJSON(background(), site.url("/api/status"), status, &kept));
    EXPECT_TRUE(status.Online);
    EXPECT_EQ(site.lastHeader("/api/status", "If-None-Match"), "");
    EXPECT_EQ(site.lastHeader("/api/status", "If-Modified-Since"), "");
  }
  EXPECT_EQ(site.hits("/api/status"), 2);
  // The record is on disk with both validators empty, so a later start can still find the last
  // answer.
  EXPECT_EQ(KeptDocuments(dir.join("records.json")).find(site.url("/api/status")),
            (KeptDocument{R"({"online":true})", "", ""}));
}

}  // namespace
}  // namespace tv
