/*
 * Checks a pack's signature and refuses a pack signed earlier than the recorded one. The fetched
 * signature goes through checkPackSignature, which reads the record in trust.signedFile but leaves
 * it unchanged. The time it returns is what rememberPackSigned later writes there, so a pack that
 * fails to install does not move the record.
 */
#include "pack/pack_signature.h"

#include "base/file.h"
#include "base/text.h"
#include "net/http.h"
#include "net/signed_documents.h"
#include "net/url.h"

namespace tv {

Result<std::optional<int64_t>> verifyPackSignature(const ContextPtr& ctx, const PackTrust& trust,
                                                   const std::string& packURL,
                                                   std::string_view packBytes) {
  const FetchedPackSignature sig = TRY(fetchPackSignature(ctx, trust, packURL, packBytes));
  return sig.time;
}

Result<FetchedPackSignature> fetchPackSignature(const ContextPtr& ctx, const PackTrust& trust,
                                                const std::string& packURL,
                                                std::string_view packBytes) {
  // Without keys nothing is fetched, and the absent time makes rememberPackSigned do nothing.
  if (trust.keys.empty()) return FetchedPackSignature{};
  FetchedDocument sig =
      TRY_WRAP(fetchDocument(ctx, resolveURL(packURL, kPackSignatureName), kPackSignatureCap),
               "не удалось получить подпись сборки");
  const int64_t time = TRY(checkPackSignature(trust, packBytes, sig.document.bytes));
  return FetchedPackSignature{time, std::move(sig.document)};
}

Result<int64_t> checkPackSignature(const PackTrust& trust, std::string_view packBytes,
                                   std::string_view sigText) {
  const PackSignature sig = TRY_WRAP(parsePackSignature(sigText), "pack.toml.sig");
  // The signed message is built from the time as well as the pack's bytes, so the time compared
  // below is covered by the signature too.
  if (!signedByAny(trust.keys, packSignedMessage(packBytes, sig.Time), sig.Signature)) {
    return Error("подпись pack.toml неверна");
  }
  std::optional<int64_t> last = lastPackSigned(trust.signedFile);
  // An equal time passes, so the installed pack can be checked again: with 100 recorded, 99 is
  // refused and 100 accepted.
  if (last && sig.Time < *last) {
    return Error(format("сборка на сайте старее установленной (подписана %s, установленная — %s)",
                        utcTimeText(sig.Time).c_str(), utcTimeText(*last).c_str()));
  }
  return sig.Time;
}

void rememberPackSigned(const PackTrust& trust, std::optional<int64_t> time) {
  if (!time || trust.signedFile.empty()) return;
  std::optional<int64_t> last = lastPackSigned(trust.signedFile);
  if (last && *last >= *time) return;
  // Best effort: the pack is in place already, and a record that could not
  // be written only lets the same older packs through as before.
  (void)writeFileAtomic(trust.signedFile, std::to_string(*time) + "\n");
}

std::optional<int64_t> lastPackSigned(const std::string& signedFile) {
  if (signedFile.empty()) return std::nullopt;
  Result<std::string> text = readFileUpTo(signedFile, kPackSignedFileCap);
  // The line end marks a whole record: "17\n" gives 17, while "17" alone counts as none.
  if (!text || text->size() < 2 || text->back() != '\n') return std::nullopt;
  int64_t value = 0;
  for (size_t i = 0; i + 1 < text->size(); ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace tv
