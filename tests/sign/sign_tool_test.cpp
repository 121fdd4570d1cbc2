// torvelund-sign as the operator runs it: its key, pack.toml.sig and
// launcher.json must pass the launcher's own checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "net/hash.h"
#include "net/json_read.h"
#include "net/records.h"
#include "net/signature.h"
#include "net/signed_documents.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tv {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output
};

// Runs the tool with the passphrase in its environment (none: unset).
ToolRun tool(const test::TempDir& dir, const std::vector<std::string>& args,
             const char* passphrase = "correct horse") {
  const std::string outFile = dir.join("stdout.txt");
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
  return run;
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

  const std::string pack = "name = \"Torvelund\"\nversion = \"3.0\"\n";
  dir.write("site/pack/pack.toml", pack);
  ASSERT_EQ(tool(dir, {"pack", dir.join("site/pack/pack.toml"), "--key", key}).status, 0);
  Result<packSignature> sig = parsePackSignature(dir.read("site/pack/pack.toml.sig"));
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

TEST(SignTool, NeverOverwritesAKeyAndNeedsItsPassphrase) {
  test::TempDir dir;
  const std::string key = dir.join("key.pem");
  ASSERT_EQ(tool(dir, {"keygen", key}).status, 0);
  const std::string kept = dir.read("key.pem");
  EXPECT_EQ(tool(dir, {"keygen", key}).status, 1);
  EXPECT_EQ(dir.read("key.pem"), kept);

  dir.write("pack.toml", "version = \"1\"\n");
  EXPECT_EQ(tool(dir, {"pack", dir.join("pack.toml"), "--key", key}, "wrong passphrase").status, 1);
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

}  // namespace
}  // namespace tv
