// Installing the pinned portable Prism Launcher build from a verified archive.
#pragma once

#include <cstdint>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/progress.h"
#include "prism/unzip.h"

namespace tv {

inline constexpr const char* kPrismVersion = "12.0.0";
// The pinned archive's size, used only as the progress total.
inline constexpr int64_t kPrismArchiveSize = 24776780;
// The installation marker in Paths.Prism and the archive cache in Paths.Root.
inline constexpr const char* kPrismMarkerName = ".torvelund-prism";
inline constexpr const char* kPrismArchiveName = "prism-12.0.0.zip";
// The most the marker may hold: it is the version, blanks around it allowed.
// A larger one is no marker, and the installation is made again.
inline constexpr int64_t kPrismMarkerCap = 1024;

// A complete installation of the pinned version is in Paths.Prism. Reads only.
bool prismInstalled(const Paths& paths);

// Where the archive of the pinned build comes from and the digest it must
// have; the launcher fills them from the prism-url option and its build.
struct PrismSource {
  std::string URL;
  std::string SHA256;  // 64 hexadecimal digits; empty: the build has none
};

// Installs Prism from the source unless it is installed.
Status EnsurePrism(const ContextPtr& ctx, const PrismSource& source, const ProgressFn& progress,
                   const Paths& paths);

}  // namespace tv
