// The key the stand-in CurseForge takes, on both platforms: a made-up one,
// never a real key.
#pragma once

namespace tv::test {

inline constexpr const char* kStandInCurseForgeKey = "stand-in-key-0000";

}  // namespace tv::test
