/*
 * Turns a pack or a release into signature text: the message is built, signed and formatted, with
 * the pack's time both signed and written out.
 */
#include "support/test_signer.h"

#include "net/signed_documents.h"

namespace tv::test {

std::string TestKey::packSignature(std::string_view packBytes, int64_t time) const {
  return formatPackSignature({time, sign(packSignedMessage(packBytes, time))});
}

std::string TestKey::releaseSignature(std::string_view version, std::string_view sha256,
                                      int64_t size) const {
  return formatReleaseSignature(sign(releaseSignedMessage(version, sha256, size)));
}

}  // namespace tv::test
