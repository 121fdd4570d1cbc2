// torvelund-sign as the operator runs it: its key, pack.toml.sig and
// launcher.json must pass the launcher's own checks, and a pack it signs
// must install.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "net/hash.h"
#include "net/json_read.h"
#include "net/records.h"
#include "net/signature.h"
#include "net/signed_documents.h"
#include "pack/formats.h"
#include "pack/sync.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "support/test_site.h"

extern char** environ;

namespace tv {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error: the operator's messages
};

// Runs the tool with the passphrase in its environment (none: unset).
ToolRun tool(const test::TempDir& dir, const std::vector<std::string>& args,
             const char* passphrase = "correct horse") {
  const std::string outFile = dir.join("stdout.txt");
  const std::string errFile = dir.join("stderr.txt");
  std::vector<char*> argv{const_cast<char*>(TV_SIGN_TOOL)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("TORVELUND_SIGN_PASSPHRASE=", 0) != 0) env.push_back(*e);
  }
  if (passphrase) env.push_back(std::string("TORVELUND_SIGN_PASSPHRASE=") + passphrase);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, TV_SIGN_TOOL, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = dir.read("stdout.txt");
  run.err = dir.read("stderr.txt");
  return run;
}

std::string sha256(std::string_view data) {
  Result<std::string> digest = hashBytes("sha256", data);
  EXPECT_TRUE(digest.ok());
  return digest.ok() ? *digest : std::string();
}

// A pack of no files, its one digest right, in folder; its pack.toml.
std::string writeEmptyPack(test::TempDir& dir, const std::string& folder) {
  const std::string index = "hash-format = \"sha256\"\n";
  const std::string pack =
      "name = \"Torvelund\"\nversion = \"3.0\"\n[index]\nfile = \"index.toml\"\n"
      "hash-format = \"sha256\"\nhash = \"" +
      sha256(index) + "\"\n";
  dir.write(folder + "/index.toml", index);
  dir.write(folder + "/pack.toml", pack);
  return pack;
}

TEST(SignTool, KeyPackAndReleaseAsTheLauncherChecksThem) {
  test::TempDir dir;
  const std::string key = dir.join("operator/key.pem");
  dir.write("operator/.keep", "");
  ToolRun made = tool(dir, {"keygen", key});
  ASSERT_EQ(made.status, 0);
  ASSERT_FALSE(made.out.empty());
  made.out.pop_back();  // the line end
  Result<std::vector<SigningKey>> keys = parseSigningKeys(made.out);
  ASSERT_TRUE(keys.ok()) << made.out;
  struct stat info {};
  ASSERT_EQ(stat(key.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the private key is its owner's alone";
  EXPECT_NE(dir.read("operator/key.pem").find("ENCRYPTED PRIVATE KEY"), std::string::npos);

  const std::string pack = writeEmptyPack(dir, "site/pack");
  ASSERT_EQ(tool(dir, {"pack", dir.join("site/pack/pack.toml"), "--key", key}).status, 0);
  Result<PackSignature> sig = parsePackSignature(dir.read("site/pack/pack.toml.sig"));
  ASSERT_OK(sig);
  EXPECT_GT(sig->Time, 1700000000);
  EXPECT_TRUE(signedByAny(*keys, packSignedMessage(pack, sig->Time), sig->Signature));

  const std::string exe = "MZ the new launcher";
  dir.write("site/download/torvelund-launcher.exe", exe);
  ASSERT_EQ(tool(dir, {"release", dir.join("site/download/torvelund-launcher.exe"), "--version",
                       "1.2.0", "--url", "torvelund-launcher.exe", "--key", key})
                .status,
            0);
  launcherManifest record;
  ASSERT_OK(decodeJSON(dir.read("site/download/launcher.json"), record));
  EXPECT_EQ(record.Version, "1.2.0");
  EXPECT_EQ(record.URL, "torvelund-launcher.exe");
  EXPECT_EQ(record.SHA256, *hashBytes("sha256", exe));
  EXPECT_EQ(record.Size, static_cast<int64_t>(exe.size()));
  Result<std::string> signature = parseReleaseSignature(record.Signature);
  ASSERT_TRUE(signature.ok()) << record.Signature;
  EXPECT_TRUE(signedByAny(*keys, releaseSignedMessage(record.Version, record.SHA256, record.Size),
                          *signature));
}

// A key made by keygen with the passphrase "correct horse", and a wrong
// passphrase whose decrypt of it ends with a padding that looks right (about
// one passphrase in 256 does): what fails then is the decoding.
constexpr const char* kKeyOfLuckyPadding =
    "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
    "MIHsMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAgUyYcI0vsgAQICCAAw\n"
    "DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEEEVCkr6N31iZ7fupU+SDP0MEgZCJ\n"
    "dkPGWeMZKFU4kwmvU97TIwXpHQH81Or6+jEO350LU9zoTrqLWPUb+YQOrv1SbjSo\n"
    "A/0EWCS/8wXlEstWGZ1tZZzBs1Loj8PmYPRlVtgU5KmFegHzfOxbkcIqyX7fd2WW\n"
    "nEhR67Z/aa2feFD5BSBE+yyi3ajkVoKV4Jr8dBiI30RwqFW/peI/12PfLdhmeNI=\n"
    "-----END ENCRYPTED PRIVATE KEY-----\n";
constexpr const char* kPassphraseOfLuckyPadding = "wrong passphrase 202";

// Every wrong passphrase reads as one, also where its decrypt happens to
// end well; a key whose text is damaged reads as unreadable.
TEST(SignTool, AWrongPassphraseIsToldAsOneWhateverItsDecryptGives) {
  test::TempDir dir;
  writeEmptyPack(dir, ".");
  const std::string key = dir.join("key.pem");
  std::ofstream(key) << kKeyOfLuckyPadding;
  ToolRun lucky =
      tool(dir, {"pack", dir.join("pack.toml"), "--key", key}, kPassphraseOfLuckyPadding);
  EXPECT_EQ(lucky.status, 1);
  EXPECT_EQ(lucky.err, "torvelund-sign: ключ " + key + ": неверный пароль\n");
  EXPECT_FALSE(dir.exists("pack.toml.sig"));

  std::string damaged = kKeyOfLuckyPadding;
  damaged.replace(damaged.find("MIHs"), 4, "M!H*");
  const std::string broken = dir.join("broken.pem");
  std::ofstream(broken) << damaged;
  ToolRun unreadable = tool(dir, {"pack", dir.join("pack.toml"), "--key", broken});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.err.find("ключ " + broken + ": не читается (это ключ PEM?)"),
            std::string::npos)
      << unreadable.err;

  EXPECT_EQ(tool(dir, {"pack", dir.join("pack.toml"), "--key", key}).status, 0);
  EXPECT_TRUE(dir.exists("pack.toml.sig"));
}

TEST(SignTool, NeverOverwritesAKeyAndNeedsItsPassphrase) {
  test::TempDir dir;
  const std::string key = dir.join("key.pem");
  ASSERT_EQ(tool(dir, {"keygen", key}).status, 0);
  const std::string kept = dir.read("key.pem");
  EXPECT_EQ(tool(dir, {"keygen", key}).status, 1);
  EXPECT_EQ(dir.read("key.pem"), kept);

  writeEmptyPack(dir, ".");
  ToolRun wrong = tool(dir, {"pack", dir.join("pack.toml"), "--key", key}, "wrong passphrase");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "torvelund-sign: ключ " + key + ": неверный пароль\n");
  EXPECT_FALSE(dir.exists("pack.toml.sig"));
  EXPECT_EQ(tool(dir, {"pack", dir.join("pack.toml")}).status, 1) << "no key given";
  EXPECT_EQ(tool(dir, {"sign", dir.join("pack.toml")}).status, 2);
  EXPECT_EQ(tool(dir, {"release", dir.join("pack.toml"), "--key", key}).status, 1)
      << "no version or address";

  // A key without a passphrase, for machines that keep it elsewhere safe.
  ASSERT_EQ(tool(dir, {"keygen", dir.join("plain.pem"), "--no-passphrase"}, nullptr).status, 0);
  EXPECT_EQ(
      tool(dir, {"pack", dir.join("pack.toml"), "--key", dir.join("plain.pem")}, nullptr).status,
      0);
  EXPECT_TRUE(dir.exists("pack.toml.sig"));
}

// A pack as an operator keeps it, in a folder with a Cyrillic name: a
// config file, the metafile of a mod that the test site serves, index.toml
// with a comment, and pack.toml. The site serves the folder as /pack/.
class OperatorPack : public ::testing::Test {
 public:
  static constexpr const char* kConfig = "config/настройки.toml";
  static constexpr const char* kMeta = "mods/beta-core.pw.toml";

  void SetUp() override {
    ToolRun made = tool(dir, {"keygen", dir.join("key.pem"), "--no-passphrase"}, nullptr);
    ASSERT_EQ(made.status, 0);
    made.out.pop_back();  // the line end
    Result<std::vector<SigningKey>> parsed = parseSigningKeys(made.out);
    ASSERT_OK(parsed);
    keys = *parsed;
    site.serveFolder("/pack/", dir.join(kFolder));
    publish();
  }

  // The first version of the pack, every digest right.
  void publish() {
    write(kConfig, "render-distance = 12\n");
    writeMod("2.3.0");
    writeDocuments();
  }

  // The mod's jar on the site and its metafile in the pack.
  void writeMod(const std::string& version) {
    const std::string jar = "/files/beta-core-" + version + ".jar";
    site.serve(jar, "the jar of " + version);
    write(kMeta, "name = \"Beta Core\"\nfilename = \"beta-core-" + version +
                     ".jar\"\n\n[download]\nurl = \"" + site.url(jar) +
                     "\"\nhash-format = \"sha256\"\nhash = \"" + sha256("the jar of " + version) +
                     "\"\n");
  }

  static std::string indexText(const std::string& configHash, const std::string& metaHash) {
    return "# Torvelund's files\nhash-format = \"sha256\"\n\n[[files]]\nfile = \"" +
           std::string(kConfig) + "\"\nhash = \"" + configHash + "\"\n\n[[files]]\nfile = \"" +
           kMeta + "\"\nhash = \"" + metaHash + "\"\nmetafile = true\n";
  }
  static std::string packText(const std::string& indexHash) {
    return "name = \"Torvelund\"\nversion = \"3.0\"\n\n[index]\nfile = \"index.toml\"\n"
           "hash-format = \"sha256\"\nhash = \"" +
           indexHash + "\"\n\n[versions]\nminecraft = \"1.21.1\"\nneoforge = \"21.1.77\"\n";
  }

  // index.toml and pack.toml with the digests of the files as they are now.
  void writeDocuments() {
    const std::string index = indexText(sha256(read(kConfig)), sha256(read(kMeta)));
    write("index.toml", index);
    write("pack.toml", packText(sha256(index)));
  }

  ToolRun sign(bool refresh = false) {
    std::vector<std::string> args{"pack", path("pack.toml"), "--key", dir.join("key.pem")};
    if (refresh) args.emplace_back("--refresh");
    return tool(dir, args, nullptr);
  }

  // What a launcher built with the key makes of the pack the site serves
  // now, installing it into a new game folder.
  Result<PackResult> install(const std::string& game) {
    SyncOptions options;
    options.retryStep = std::chrono::milliseconds(1);
    options.trust.keys = keys;
    options.trust.signedFile = dir.join(game + "-signed.txt");
    return SyncPack(Context::background(), site.url("/pack/pack.toml"), dir.join(game), nullptr,
                    options);
  }

  void write(const std::string& rel, std::string_view data) { dir.write(inPack(rel), data); }
  std::string read(const std::string& rel) const { return dir.read(inPack(rel)); }
  std::string path(const std::string& rel) const { return dir.join(inPack(rel)); }
  bool isSigned() const { return dir.exists(inPack("pack.toml.sig")); }

  static constexpr const char* kFolder = "сайт/сборка";
  static std::string inPack(const std::string& rel) { return std::string(kFolder) + "/" + rel; }

  test::TempDir dir;
  test::TestSite site;
  std::vector<SigningKey> keys;
};

TEST_F(OperatorPack, AGoodPackIsSignedAndALauncherInstallsIt) {
  const std::string index = read("index.toml");
  const std::string pack = read("pack.toml");
  const ToolRun run = sign();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(startsWith(run.err, "Подпись записана в " + path("pack.toml.sig"))) << run.err;
  EXPECT_EQ(read("index.toml"), index);
  EXPECT_EQ(read("pack.toml"), pack);

  Result<PackResult> installed = install("game");
  ASSERT_OK(installed);
  EXPECT_EQ(installed->Version, "3.0");
  EXPECT_EQ(dir.read(std::string("game/") + kConfig), "render-distance = 12\n");
  EXPECT_EQ(dir.read("game/mods/beta-core-2.3.0.jar"), "the jar of 2.3.0");
}

// A mod from CurseForge names no address, only its file id, and is signed
// as the launcher takes it.
TEST_F(OperatorPack, ACurseForgeMetafileIsSigned) {
  write(kMeta,
        "name = \"Beta Core\"\nfilename = \"beta-core-2.3.0.jar\"\n\n[download]\n"
        "hash-format = \"sha1\"\nhash = \"b023fe4daf1379f0f4233bea02ba112f3854db3e\"\n"
        "mode = \"metadata:curseforge\"\n\n[update]\n[update.curseforge]\nfile-id = 5433036\n"
        "project-id = 699872\n");
  writeDocuments();
  const ToolRun run = sign();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(isSigned());
}

// Every way a pack goes wrong that a player's launcher would refuse: the
// tool names each file with both digests and signs nothing. Where only
// digests are stale, --refresh writes them and the pack then installs;
// elsewhere --refresh changes nothing either.
TEST_F(OperatorPack, BrokenPacksAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* name;
    // Spoils the good pack; the lines the tool must print about it.
    std::vector<std::string> (*spoil)(OperatorPack&);
    bool mendedByRefresh;
  };
  const auto cases = std::to_array<Case>({
      {"index.toml edited after pack.toml took its digest",
       [](OperatorPack& p) -> std::vector<std::string> {
         const std::string old = p.read("index.toml");
         p.write("index.toml", old + "# a note\n");
         return {"index.toml: хеш не совпал: в pack.toml " + quote(sha256(old)) + ", у файла " +
                 quote(sha256(old + "# a note\n"))};
       },
       true},
      {"a plain file missing",
       [](OperatorPack& p) -> std::vector<std::string> {
         EXPECT_OK(removePath(p.path(kConfig)));
         return {std::string(kConfig) + ": файла нет рядом с index.toml"};
       },
       false},
      {"a config file edited without a refresh",
       [](OperatorPack& p) -> std::vector<std::string> {
         const std::string old = p.read(kConfig);
         p.write(kConfig, "render-distance = 8\n");
         return {std::string(kConfig) + ": хеш не совпал: в index.toml " + quote(sha256(old)) +
                 ", у файла " + quote(sha256("render-distance = 8\n"))};
       },
       true},
      {"a metafile that does not decode, its digest right",
       [](OperatorPack& p) -> std::vector<std::string> {
         const std::string broken = "filename = \"beta-core.jar\"\n[download\n";
         p.write(kMeta, broken);
         p.writeDocuments();
         return {std::string(kMeta) + ": " + decodeMetaToml(broken).error().message()};
       },
       false},
      {"a metafile without a download address, its digest right",
       [](OperatorPack& p) -> std::vector<std::string> {
         p.write(kMeta, "filename = \"beta-core.jar\"\n");
         p.writeDocuments();
         return {std::string(kMeta) + ": нет ссылки на скачивание"};
       },
       false},
      {"a CurseForge metafile without its file id, its digest right",
       [](OperatorPack& p) -> std::vector<std::string> {
         p.write(kMeta,
                 "filename = \"beta-core.jar\"\n[download]\nmode = \"metadata:curseforge\"\n"
                 "[update.curseforge]\nproject-id = 699872\n");
         p.writeDocuments();
         return {std::string(kMeta) + ": нет ссылки на скачивание"};
       },
       false},
      {"a mod updated in its metafile without a refresh",
       [](OperatorPack& p) -> std::vector<std::string> {
         const std::string old = p.read(kMeta);
         p.writeMod("2.3.1");
         return {std::string(kMeta) + ": хеш не совпал: в index.toml " + quote(sha256(old)) +
                 ", у файла " + quote(sha256(p.read(kMeta)))};
       },
       true},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << i << ": " << cases[i].name);
    publish();
    const std::vector<std::string> lines = cases[i].spoil(*this);
    std::string findings;
    for (const std::string& line : lines) findings += line + "\n";
    const std::string index = read("index.toml");
    const std::string pack = read("pack.toml");

    const ToolRun refused = sign();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, findings + (cases[i].mendedByRefresh
                                           ? "torvelund-sign: сборка не подписана: хеши устарели "
                                             "(обновите их: --refresh)\n"
                                           : "torvelund-sign: сборка не подписана: игроки её не "
                                             "установят\n"));
    EXPECT_FALSE(isSigned());
    EXPECT_EQ(read("index.toml"), index);
    EXPECT_EQ(read("pack.toml"), pack);

    const ToolRun refreshed = sign(true);
    if (cases[i].mendedByRefresh) {
      ASSERT_EQ(refreshed.status, 0) << refreshed.err;
      ASSERT_TRUE(isSigned());
      const std::string game = "game-" + std::to_string(i);
      ASSERT_OK(install(game));
      EXPECT_EQ(dir.read(game + "/" + kConfig), read(kConfig));
      ASSERT_OK(removePath(path("pack.toml.sig")));
    } else {
      EXPECT_EQ(refreshed.status, 1);
      EXPECT_EQ(refreshed.err, findings +
                                   "torvelund-sign: сборка не обновлена и не подписана: этого "
                                   "обновление хешей не исправит\n");
      EXPECT_FALSE(isSigned());
      EXPECT_EQ(read("index.toml"), index);
      EXPECT_EQ(read("pack.toml"), pack);
    }
  }
}

TEST_F(OperatorPack, RefreshRewritesTheDigestsAndNothingElse) {
  write(kConfig, "render-distance = 8\n");
  writeMod("2.3.1");
  const ToolRun run = sign(true);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(startsWith(run.err, "Хеши обновлены: записей index.toml — 2, pack.toml — да.\n"))
      << run.err;
  const std::string index = indexText(sha256(read(kConfig)), sha256(read(kMeta)));
  EXPECT_EQ(read("index.toml"), index);
  EXPECT_EQ(read("pack.toml"), packText(sha256(index)));
  EXPECT_FALSE(dir.exists(inPack("index.toml.tmp")));
  EXPECT_FALSE(dir.exists(inPack("pack.toml.tmp")));

  ASSERT_OK(install("game"));
  EXPECT_EQ(dir.read(std::string("game/") + kConfig), "render-distance = 8\n");
  EXPECT_EQ(dir.read("game/mods/beta-core-2.3.1.jar"), "the jar of 2.3.1");
}

TEST_F(OperatorPack, AFailedRefreshLeavesPackTomlAsItWas) {
  write(kConfig, "render-distance = 8\n");
  const std::string pack = read("pack.toml");
  // A folder where the new pack.toml would be written first.
  ASSERT_OK(createDirs(path("pack.toml.tmp")));
  const ToolRun failed = sign(true);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("pack.toml.tmp"), std::string::npos) << failed.err;
  EXPECT_EQ(read("pack.toml"), pack);
  EXPECT_FALSE(isSigned());
  // index.toml is whole: the new one, which the old pack.toml does not match.
  EXPECT_EQ(read("index.toml"), indexText(sha256(read(kConfig)), sha256(read(kMeta))));

  ASSERT_OK(removePath(path("pack.toml.tmp")));
  const ToolRun again = sign(true);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(startsWith(again.err, "Хеши обновлены: записей index.toml — 0, pack.toml — да.\n"))
      << again.err;
  ASSERT_OK(install("game"));
  EXPECT_EQ(dir.read(std::string("game/") + kConfig), "render-distance = 8\n");
}

}  // namespace
}  // namespace tv
