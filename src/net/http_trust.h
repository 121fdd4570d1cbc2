// Extra certificate authorities for the native client, trusted beside the
// system's store: the tests' throw-away CA. Checks are never switched off;
// the Windows tests add their CA to the user's ROOT store instead.
#pragma once

#include <string>

namespace tv {

#ifndef _WIN32
// Trusts the CA certificates in the PEM text for every later connection.
void trustExtraCA(const std::string& pem);
#endif

}  // namespace tv
