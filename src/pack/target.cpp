/*
 * Turns the targets of pack files into comparable names and into paths on disk. normalTarget gives
 * the written form and targetIdentity folds it; the comparison of targets, the check for reserved
 * names and the name of a download all rest on that pair, so they agree on which spellings mean
 * one file. targetPath joins first and checks reserved names second. The reserved names are folded
 * once and kept in function statics.
 */
#include "pack/target.h"

#include "base/path.h"
#include "base/safe_path.h"
#include "base/text.h"
#include "net/hash.h"
#include "pack/curseforge_addresses.h"
#include "pack/fold_case.h"

namespace tv {
namespace {

// Each of the launcher's own names begins with a dot, which no folding makes
// or unmakes: a target none of whose elements begins with one cannot name
// them, and is let through without its identity being made.
static_assert(kStateFileName[0] == '.' && kKeptPackFileName[0] == '.' &&
              kPartialFolderName[0] == '.' && kCurseForgeAddressesFileName[0] == '.');

// A cheap filter ahead of the folding: it looks for a dot that starts an element. "config/x.txt"
// gives false, while "./config/x.txt" gives true and merely costs the full check.
bool mayNameLaunchersOwn(std::string_view target) {
  for (size_t at = target.find('.'); at != std::string_view::npos; at = target.find('.', at + 1)) {
    if (at == 0 || target[at - 1] == '/' || target[at - 1] == '\\') return true;
  }
  return false;
}

bool namesLaunchersOwn(std::string_view identity) {
  static const std::string state = foldCase(kStateFileName);
  static const std::string stateTemporary = state + ".tmp";
  static const std::string kept = foldCase(kKeptPackFileName);
  static const std::string keptTemporary = kept + ".tmp";
  static const std::string partial = foldCase(kPartialFolderName);
  // The slash keeps the prefix test to whole elements: ".torvelund-partial/x" is refused,
  // ".torvelund-partial2/x" is not.
  static const std::string insidePartial = partial + "/";
  static const std::string addresses = foldCase(kCurseForgeAddressesFileName);
  static const std::string addressesTemporary = addresses + ".tmp";
  return identity == state || identity == stateTemporary || identity == kept ||
         identity == keptTemporary || identity == partial || startsWith(identity, insidePartial) ||
         identity == addresses || identity == addressesTemporary;
}

}  // namespace

std::string normalTarget(std::string_view target) {
  return cleanSlashPath(replaceAll(target, "\\", "/"));
}

std::string targetIdentity(std::string_view target) { return foldCase(normalTarget(target)); }

bool sameTarget(std::string_view a, std::string_view b) {
  // Equal text has equal identity, so the folding is skipped for it.
  return a == b || targetIdentity(a) == targetIdentity(b);
}

Result<std::string> targetPath(const std::string& gameDir, std::string_view target) {
  return targetPath(SafeFolder(gameDir, kPackPathRefusal), target);
}

Result<std::string> targetPath(const SafeFolder& gameDir, std::string_view target) {
  std::string path = TRY(gameDir.join(target));
  if (!mayNameLaunchersOwn(target)) return path;
  const std::string normal = normalTarget(target);
  // The check runs on the folded normal form, so "mods/../.TORVELUND-STATE.JSON" is caught too;
  // the refusal quotes the unfolded form.
  if (namesLaunchersOwn(foldCase(normal))) return packPathRefused(normal);
  return path;
}

std::string verifiedDownloadPath(const std::string& gameDir, std::string_view target) {
  // Hashing the identity, not the text, gives "CONFIG/X.TXT" and "config\x.txt" the same download
  // name.
  auto digest = hashBytes("sha256", targetIdentity(target));
  // sha256 is always known; the fallback only keeps the function total.
  const std::string name = digest ? digest->substr(0, 40) : "download";
  return joinPath(gameDir, kPartialFolderName, name);
}

Error heldFileError(const char* action, std::string_view target) {
  return Error(format("не удалось %s %s: файл занят другой программой (игра запущена?). "
                      "Закройте игру и нажмите «Повторить»",
                      action, std::string(target).c_str()),
               ErrorKind::FileBusy);
}

}  // namespace tv
