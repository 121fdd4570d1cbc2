// What the server's key signs, and how the signatures are written down:
//
// pack.toml.sig, beside pack.toml, three lines and nothing else:
//   torvelund-pack-signature 1
//   time <seconds since the Unix epoch, when it was signed>
//   sig <base64 of r and s>
// signing "torvelund-pack 1\n<time>\n" followed by pack.toml's exact bytes.
//
// launcher.json's "signature" member: "1:<base64 of r and s>", signing
// "torvelund-launcher 1\n<version>\n<sha256, lower case>\n<size>\n".
//
// The leading 1 is the form's version; a reader refuses every other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv {

inline constexpr const char* kPackSignatureName = "pack.toml.sig";
// No signature text is anywhere near this; a bigger body is no signature.
inline constexpr int64_t kPackSignatureCap = 4096;

struct PackSignature {
  int64_t Time = 0;       // when it was signed
  std::string Signature;  // r and s, 64 bytes
};

std::string packSignedMessage(std::string_view packBytes, int64_t time);
std::string formatPackSignature(const PackSignature& sig);
// "неверный формат: <what is wrong>" for anything but the exact form.
Result<PackSignature> parsePackSignature(std::string_view text);

std::string releaseSignedMessage(std::string_view version, std::string_view sha256, int64_t size);
std::string formatReleaseSignature(std::string_view signature);
// The 64 bytes of the signature member; an error for anything but the exact form.
Result<std::string> parseReleaseSignature(std::string_view field);

// "2026-12-31 09:41:12 UTC", for messages about signing times.
std::string utcTimeText(int64_t seconds);

}  // namespace tv
