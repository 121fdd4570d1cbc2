// CurseForge's file fingerprint: 32-bit MurmurHash2 with seed 1 over the
// bytes of a file without its whitespace bytes (9, 10, 13 and 32), written
// as a decimal number. The hash starts from the length of that input, so it
// takes the input twice: once to count, once to hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/hash.h"

namespace tv {

// A Hasher whose first pass counts the bytes that count and whose second
// pass, asked for by wantsSecondPass(), hashes them. Memory is a few bytes
// whatever the input's size.
std::unique_ptr<Hasher> newMurmur2Hasher();

}  // namespace tv
