/*
 * Packs each download job into a byte record: one flag byte, then texts behind their lengths and,
 * for some jobs, two numbers. push_back picks the flags and writes the fields in a fixed order;
 * read walks the same order back into views, so the two must change together. operator[] builds an
 * owning job from those views, putting back the folder and hex digits that the flags say were left
 * out. Sorting rearranges the record offsets while the records stay put, and findKey depends on
 * that order.
 */
#include "pack/job_list.h"

#include <algorithm>

#include "net/hex.h"

namespace tv {
namespace {

// What a record leaves out, in its first byte.
constexpr uint8_t kTargetIsKey = 1;       // the target is the key, not written again
constexpr uint8_t kURLIsBaseKey = 2;      // the address is the index's folder and the key
// With neither address flag set, the whole address is in the record.
constexpr uint8_t kURLUnderBase = 4;      // the address is the index's folder and the written rest
constexpr uint8_t kHashAsBytes = 8;       // the digest was lower-case hex, written as its bytes
constexpr uint8_t kIndexHashIsHash = 16;  // the index's hash is the digest, not written again
constexpr uint8_t kIndexHashAsBytes = 32;
constexpr uint8_t kCurseForge = 64;    // the CurseForge file id and the size follow
constexpr uint8_t kKeptAddress = 128;  // the address was kept from an earlier resolution

// Seven bits go into each byte, lowest first, and the high bit says that another byte follows: 300
// becomes 0xAC 0x02, while a length below 128 takes one byte.
void putLength(std::string& out, size_t n) {
  while (n >= 0x80) {
    out += static_cast<char>(0x80 | (n & 0x7f));
    n >>= 7;
  }
  out += static_cast<char>(n);
}

void putText(std::string& out, std::string_view text) {
  putLength(out, text.size());
  out += text;
}

// pos must stand on the first byte of a length; it is left just past the last one, ready for the
// next field.
size_t takeLength(std::string_view records, size_t& pos) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(records[pos++]);
    n |= static_cast<size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return n;
}

// The result points into records, so it lasts only as long as that buffer is neither changed nor
// freed.
std::string_view takeText(std::string_view records, size_t& pos) {
  const size_t n = takeLength(records, pos);
  const std::string_view text = records.substr(pos, n);
  pos += n;
  return text;
}

constexpr std::string_view kHexDigits = "0123456789abcdef";

// Only text that hex comes back to exactly: lower-case digits, whole bytes.
bool packsAsBytes(std::string_view hex) {
  return !hex.empty() && hex.size() % 2 == 0 &&
         hex.find_first_not_of(kHexDigits) == std::string_view::npos;
}

// Takes only text that packsAsBytes accepts, since a character outside kHexDigits has no place to
// be found at. Each pair of digits makes one byte: "3f" gives 3 << 4 | 15, or 0x3F, so 40 digits
// take 20 bytes and a length byte.
void putDigest(std::string& out, std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] =
        static_cast<char>(kHexDigits.find(hex[2 * i]) << 4 | kHexDigits.find(hex[2 * i + 1]));
  }
  putText(out, bytes);
}

// The digest's text again, as the hashers write it.
std::string hexOf(std::string_view bytes) {
  return lowerHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

// One record as views into records_. hash and indexHash may hold raw bytes here, which flags
// tells; curseforgeFile and size keep these defaults when the record has no numbers.
struct JobList::fields {
  uint8_t flags = 0;
  std::string_view key, target, url, hashFmt, hash, indexHash;
  int64_t curseforgeFile = 0;
  int64_t size = -1;
};

// "a/b/index.toml" gives the folder "a/b/". Without a slash the folder stays empty and addresses
// are written whole.
JobList::JobList(std::string_view indexURL) {
  const size_t slash = indexURL.rfind('/');
  if (slash != std::string_view::npos) urlBase_ = indexURL.substr(0, slash + 1);
}

void JobList::push_back(const job& item) {
  starts_.push_back(records_.size());
  uint8_t flags = 0;
  if (item.target == item.key) flags |= kTargetIsKey;
  std::string_view url = item.url;
  if (!urlBase_.empty() && url.starts_with(urlBase_)) {
    url.remove_prefix(urlBase_.size());
    // With the folder "a/b/" and the key "mods/x.jar", the address "a/b/mods/x.jar" leaves just
    // the key and is not written; "a/b/files/x.jar" leaves "files/x.jar", which is.
    flags |= url == item.key ? kURLIsBaseKey : kURLUnderBase;
  }
  if (packsAsBytes(item.hash)) flags |= kHashAsBytes;
  // Equality is tested first, so two equal hashes, both empty included, cost no second field
  // whatever their form.
  if (item.indexHash == item.hash) {
    flags |= kIndexHashIsHash;
  } else if (packsAsBytes(item.indexHash)) {
    flags |= kIndexHashAsBytes;
  }

  // A size of 0 is a known size and must be written; only a negative one with no file id leaves
  // both numbers out.
  if (item.curseforgeFile != 0 || item.size >= 0) flags |= kCurseForge;
  if (item.keptAddress) flags |= kKeptAddress;

  records_ += static_cast<char>(flags);
  // The key comes straight after the flag byte because sortByKey reads it there without looking at
  // the flags.
  putText(records_, item.key);
  if ((flags & kTargetIsKey) == 0) putText(records_, item.target);
  if ((flags & kURLIsBaseKey) == 0) putText(records_, url);
  putText(records_, item.hashFmt);
  if ((flags & kHashAsBytes) != 0) {
    putDigest(records_, item.hash);
  } else {
    putText(records_, item.hash);
  }
  if ((flags & kIndexHashAsBytes) != 0) {
    putDigest(records_, item.indexHash);
  } else if ((flags & kIndexHashIsHash) == 0) {
    putText(records_, item.indexHash);
  }
  if ((flags & kCurseForge) != 0) {
    putLength(records_, static_cast<size_t>(item.curseforgeFile));
    // The shift by one lets an unknown size of -1 be stored as 0, in one byte; read takes the one
    // off again.
    putLength(records_, static_cast<size_t>(item.size + 1));
  }
}

JobList::fields JobList::read(size_t i) const {
  const std::string_view records = records_;
  size_t pos = starts_[i];
  fields out;
  out.flags = static_cast<uint8_t>(records[pos++]);
  out.key = takeText(records, pos);
  out.target = (out.flags & kTargetIsKey) != 0 ? out.key : takeText(records, pos);
  if ((out.flags & kURLIsBaseKey) == 0) out.url = takeText(records, pos);
  out.hashFmt = takeText(records, pos);
  // Packed digests and plain text both stand behind a length, so one call reads either; operator[]
  // turns bytes back into hex.
  out.hash = takeText(records, pos);
  if ((out.flags & kIndexHashIsHash) == 0) out.indexHash = takeText(records, pos);
  if ((out.flags & kCurseForge) != 0) {
    out.curseforgeFile = static_cast<int64_t>(takeLength(records, pos));
    out.size = static_cast<int64_t>(takeLength(records, pos)) - 1;
  }
  return out;
}

job JobList::operator[](size_t i) const {
  const fields f = read(i);
  job out;
  out.key = f.key;
  out.target = f.target;
  if ((f.flags & kURLIsBaseKey) != 0) {
    out.url = urlBase_ + std::string(f.key);
  } else if ((f.flags & kURLUnderBase) != 0) {
    out.url = urlBase_ + std::string(f.url);
  } else {
    out.url = f.url;
  }
  out.hashFmt = f.hashFmt;
  out.hash = (f.flags & kHashAsBytes) != 0 ? hexOf(f.hash) : std::string(f.hash);
  if ((f.flags & kIndexHashIsHash) != 0) {
    // Copies the finished text, so out.hash has to be filled in before this.
    out.indexHash = out.hash;
  } else {
    out.indexHash =
        (f.flags & kIndexHashAsBytes) != 0 ? hexOf(f.indexHash) : std::string(f.indexHash);
  }
  out.curseforgeFile = f.curseforgeFile;
  out.size = f.size;
  out.keptAddress = (f.flags & kKeptAddress) != 0;
  return out;
}

// The view points into records_: adding a job or calling release may leave it dangling.
std::string_view JobList::keyAt(size_t i) const { return read(i).key; }

std::string_view JobList::targetAt(size_t i) const { return read(i).target; }

// Moves only the offsets. Adding one to an offset steps over the flag byte to the key, so no other
// field is decoded for a comparison.
void JobList::sortByKey() {
  std::stable_sort(starts_.begin(), starts_.end(), [&](size_t a, size_t b) {
    size_t pa = a + 1, pb = b + 1;
    return takeText(records_, pa) < takeText(records_, pb);
  });
}

// A binary search for the first key not less than the one sought; among jobs with equal keys it
// therefore finds the one added first.
std::optional<size_t> JobList::findKey(std::string_view key) const {
  size_t lo = 0, hi = starts_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (keyAt(mid) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < starts_.size() && keyAt(lo) == key) return lo;
  return std::nullopt;
}

// Swapping with empty temporaries gives the memory back, which clear() need not do. urlBase_
// stays, so jobs added later are still shortened against it.
void JobList::release() {
  std::string().swap(records_);
  std::vector<size_t>().swap(starts_);
}

}  // namespace tv
