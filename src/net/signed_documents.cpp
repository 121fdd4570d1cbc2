/*
 * Builds the exact texts that are signed for a pack and for a launcher release, writes and reads
 * the text forms of their signatures, and prints a time in UTC. No signature is checked against a
 * key here: the parsers only make sure of the form and the length. Signer and checker must build
 * the same message byte for byte, so a change to a message or a header makes existing signatures
 * unusable.
 */
#include "net/signed_documents.h"

#include <optional>

#include "base/text.h"
#include "net/base64.h"
#include "net/signature.h"

namespace tv {
namespace {

constexpr std::string_view kPackHeader = "torvelund-pack-signature 1\n";
constexpr std::string_view kReleasePrefix = "1:";

// Plain decimal digits without a leading zero, as the signer writes them.
std::optional<int64_t> decimal(std::string_view text) {
  // At most 18 digits keep value below 10^18, well inside int64_t. "0" passes while "007" does
  // not, so a number has one spelling.
  if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::string> rawSignature(std::string_view text) {
  std::optional<std::string> raw = base64Decode(text);
  if (!raw || raw->size() != kSignatureSize) return std::nullopt;
  return raw;
}

// The rest of a line that starts with prefix and ends in "\n"; text moves past it.
std::optional<std::string_view> line(std::string_view& text, std::string_view prefix) {
  if (!startsWith(text, prefix)) return std::nullopt;
  // text moves only on success. For "time 5\n" and the prefix "time ", end is 6, the value is "5"
  // and 7 characters are removed.
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(prefix.size(), end - prefix.size());
  text.remove_prefix(end + 1);
  return value;
}

}  // namespace

// The time is inside the signed text, so altering it in the signature file breaks the signature.
// The first line differs from that of a release message, which keeps a signature for one from
// fitting the other.
std::string packSignedMessage(std::string_view packBytes, int64_t time) {
  std::string message = "torvelund-pack 1\n" + std::to_string(time) + "\n";
  message.append(packBytes);
  return message;
}

std::string formatPackSignature(const PackSignature& sig) {
  return std::string(kPackHeader) + "time " + std::to_string(sig.Time) + "\nsig " +
         base64Encode(sig.Signature) + "\n";
}

Result<PackSignature> parsePackSignature(std::string_view text) {
  auto bad = [](const char* what) { return Error(std::string("неверный формат: ") + what); };
  if (!startsWith(text, kPackHeader)) return bad("нет заголовка «torvelund-pack-signature 1»");
  text.remove_prefix(kPackHeader.size());
  // line() takes from the front of text, so the order of these calls is the order the file must
  // have.
  std::optional<std::string_view> time = line(text, "time ");
  std::optional<int64_t> seconds = time ? decimal(*time) : std::nullopt;
  if (!seconds) return bad("нет времени подписи");
  std::optional<std::string_view> sig = line(text, "sig ");
  std::optional<std::string> raw = sig ? rawSignature(*sig) : std::nullopt;
  if (!raw) return bad("нет подписи или она не той длины");
  if (!text.empty()) return bad("лишние строки в конце");
  return PackSignature{*seconds, std::move(*raw)};
}

// Lowering the digest makes both letter cases of one SHA-256 give the same message; version goes
// in as it is.
std::string releaseSignedMessage(std::string_view version, std::string_view sha256, int64_t size) {
  return "torvelund-launcher 1\n" + std::string(version) + "\n" + lowerASCII(sha256) + "\n" +
         std::to_string(size) + "\n";
}

std::string formatReleaseSignature(std::string_view signature) {
  return std::string(kReleasePrefix) + base64Encode(signature);
}

Result<std::string> parseReleaseSignature(std::string_view field) {
  std::optional<std::string> raw = startsWith(field, kReleasePrefix)
                                       ? rawSignature(field.substr(kReleasePrefix.size()))
                                       : std::nullopt;
  if (!raw) return Error("неверный формат подписи");
  return std::move(*raw);
}

std::string utcTimeText(int64_t seconds) {
  // Days to a civil date (proleptic Gregorian), so that no platform's
  // gmtime variant is needed.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 are corrected to the floor: -1 gives day 0
  // and rest -1, which become day -1 and 86399, or 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Counts from 0000-03-01, so that a leap day ends its year, and then in eras of 400 years or
  // 146097 days. Second 0 gives 719468, era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months run from March as 0. Day 306 gives index 10 and day 1, so January 1; January and
  // February belong to the next calendar year, which turns 1969 into 1970.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return format("%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
}

}  // namespace tv
