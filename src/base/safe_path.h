// Joining untrusted relative paths (from the pack, from archives) to a folder.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tv {

// The platform path of rel inside root, or the error "<refusal>: %q" (with
// the cleaned "/" path) for a path that would leave root (.., absolute, a
// drive, empty) or that names something Windows cannot hold as a file. The
// refusal says where the path came from, so the player knows what is broken.
Result<std::string> joinInside(std::string_view root, std::string_view rel,
                               std::string_view refusal);

// The refusal of the pack's paths, and the error it makes of one:
// "плохой путь в сборке: %q".
inline constexpr std::string_view kPackPathRefusal = "плохой путь в сборке";
Error packPathRefused(std::string_view path);

// joinInside for the pack's paths: a refused one reads
// "плохой путь в сборке: %q".
Result<std::string> safeJoin(std::string_view root, std::string_view rel);

// joinInside for many paths inside one folder, as a look at every recorded
// file joins them: the folder is looked at once, and a path clean as
// written is checked where it stands and joined with a single copy.
class SafeFolder {
 public:
  SafeFolder(std::string_view root, std::string_view refusal);
  // What joinInside(root, rel, refusal) gives.
  [[nodiscard]] Result<std::string> join(std::string_view rel) const;

 private:
  std::string root_;
  std::string refusal_;
  bool rootClean_;  // root_ is clean and ends in a name, so a clean path is only appended
};

// Whether Windows can hold the name as one element of a file path: no device
// name (CON, NUL.txt, COM1.cfg...), no trailing dot or blank, none of
// :<>"|?* and no control character, at most 255 UTF-16 units.
bool windowsCanHoldName(std::string_view name);

}  // namespace tv
