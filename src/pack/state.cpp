#include "pack/state.h"

#include <exception>
#include <functional>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/text.h"
#include "pack/state_json.h"

namespace tv {

using OrderedJson = nlohmann::ordered_json;

packState decodeState(std::string_view text) {
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark from an editor
  return readStateJSON(text);
}

packState loadState(const std::string& path) {
  auto text = readFileUpTo(path, kStateFileCap);
  if (!text) return packState{};
  return decodeState(*text);
}

namespace {

// A JSON string as the library writes it: escaped, not forced to ASCII,
// broken UTF-8 replaced. Printable ASCII without a quote or a backslash, as
// keys, targets and digests nearly always are, stands as it is: a library
// value made for every text was most of the time a state took to save
// (bench/wine times the first install that saves it).
void appendQuoted(std::string& out, const std::string& text) {
  if (!isPlainASCII(text)) {
    out += OrderedJson(text).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// The members of one object, indented by one blank per level, as the
// library's indented dump lays them out.
class ObjectWriter {
 public:
  ObjectWriter(std::string& out, int depth) : out_(out), depth_(depth) {}

  // Starts the next member: its key, then the caller writes the value.
  void key(const std::string& name) {
    out_ += first_ ? "{\n" : ",\n";
    first_ = false;
    out_.append(static_cast<size_t>(depth_) + 1, ' ');
    appendQuoted(out_, name);
    out_ += ": ";
  }

  void close() {
    if (first_) {
      out_ += "{}";
      return;
    }
    out_ += '\n';
    out_.append(static_cast<size_t>(depth_), ' ');
    out_ += '}';
  }

 private:
  std::string& out_;
  const int depth_;
  bool first_ = true;
};

// Once the text held reaches this, a writer that passes it on gets it.
constexpr size_t kStatePartBytes = size_t{256} * 1024;

// Writes the state member by member rather than through a document tree,
// which for a pack of 100,000 files would hold several times the text.
// std::map iterates in byte order, which is the order the format asks for.
// With passOn, out is handed on and emptied whenever it has grown past a
// part, so the text is never held whole; the last part is left in out.
Status encodeStateInto(const packState& state, std::string& out,
                       const std::function<Status(std::string&)>& passOn) {
  ObjectWriter root(out, 0);
  root.key("pack_version");
  appendQuoted(out, state.PackVersion);
  root.key("index_hash");
  appendQuoted(out, state.IndexHash);
  root.key("versions");
  if (state.Versions) {
    ObjectWriter versions(out, 1);
    for (const auto& [name, value] : *state.Versions) {
      versions.key(name);
      appendQuoted(out, value);
    }
    versions.close();
  } else {
    out += "null";
  }
  root.key("files");
  ObjectWriter files(out, 1);
  for (const auto& [key, entry] : state.Files) {
    files.key(key);
    ObjectWriter file(out, 2);
    file.key("index_hash");
    appendQuoted(out, entry.IndexHash);
    file.key("target");
    appendQuoted(out, entry.Target);
    file.key("size");
    out += std::to_string(entry.Size);
    file.key("mtime");
    out += std::to_string(entry.ModTime);
    file.close();
    if (passOn && out.size() >= kStatePartBytes) TRY(passOn(out));
  }
  files.close();
  root.close();
  return {};
}

}  // namespace

std::string encodeState(const packState& state) {
  // Room for the whole text at once (escapes aside): growing by doubling
  // would hold up to three times it while the last copy is made.
  size_t room = 256;
  for (const auto& [key, entry] : state.Files)
    room += 96 + key.size() + entry.IndexHash.size() + entry.Target.size();
  std::string out;
  out.reserve(room);
  (void)encodeStateInto(state, out, nullptr);
  return out;
}

// Not flushed: the downloaded files are not flushed either, so after a power
// cut a flushed state could only vouch for files whose bytes were lost, while
// a state lost or cut short makes the next run verify the files by their
// digests. The flush after a first install waited for the whole pack to reach
// the disk (bench/wine times the first install).
Status saveState(const std::string& path, const packState& state) {
  return writeFileAtomicInParts(
      path,
      [&](const FilePartWriter& write) -> Status {
        try {
          std::string part;
          part.reserve(kStatePartBytes + 4096);
          auto passOn = [&](std::string& text) -> Status {
            TRY(write(text));
            text.clear();
            return {};
          };
          TRY(encodeStateInto(state, part, passOn));
          return write(part);
        } catch (const std::exception& e) {
          return Error(e.what());
        }
      },
      0644, Durability::Cached);
}

bool statMatches(const std::string& path, const stateFile& entry) {
  auto info = statPath(path);
  return info && infoMatches(*info, entry);
}

bool infoMatches(const FileInfo& info, const stateFile& entry) {
  return infoMatches(info, entry.Size, entry.ModTime);
}

bool infoMatches(const FileInfo& info, int64_t size, int64_t modTime) {
  return !info.isDir && info.size == size && info.mtime == modTime;
}

}  // namespace tv
