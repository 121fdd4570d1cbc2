// The launcher's start under Wine against a plain program that makes the
// same requests and reads with the same parallelism in the same Wine.
//
//   wine_bench run <launcher.exe> <site origin> <data folder> <plain folder> <rounds>
//       times, round by round, the launcher's first install of the pack, its
//       up-to-date start and its re-verification with the state file gone,
//       each from its start until its log says the cycle ended, and the
//       plain program below doing the same as a process of its own; ours
//       goes first in odd rounds, the plain program in even ones
//   wine_bench start <pack url> <game folder>
//       asks for pack.toml once with the ETag kept beside the game folder
//       (<game folder>.etag), as the launcher does, expecting 304, and
//       compares the size and time of every file the launcher's state file
//       lists, one after another (under Wine more threads only queue for
//       each other)
//   wine_bench reverify <pack url> <game folder>
//       the documents, then on eight threads every plain file of the index
//       read and hashed, then on 16 every metafile fetched and checked
//       and its file hashed
//   wine_bench install <pack url> <game folder>
//       the documents, the metafiles on 16 threads, then every file
//       downloaded on 16 threads into a ".part" file, hashed while it
//       arrives and renamed into place
// Each of the three plain modes takes a last argument, a file into which it
// writes its peak working set in MiB; so timed, it first shows and paints a
// window with one line of text, as the launcher shows its own first.
//
// The plain program trusts the pack: it skips the signature check and keeps
// no state file. Only what the benchmark generates has to parse.
#include <windows.h>

#include <bcrypt.h>
#include <psapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "wine_bench: %s (error %lu)\n", what.c_str(), GetLastError());
  std::fflush(stderr);
  ExitProcess(1);
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// A kernel handle closed on every way out.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
};

// --- digests (BCrypt) ---

class Digest {
 public:
  explicit Digest(const std::string& format) {
    const wchar_t* id = format == "sha1"     ? BCRYPT_SHA1_ALGORITHM
                        : format == "sha256" ? BCRYPT_SHA256_ALGORITHM
                        : format == "sha512" ? BCRYPT_SHA512_ALGORITHM
                                             : nullptr;
    if (!id) fail("unknown hash format " + format);
    if (BCryptOpenAlgorithmProvider(&alg_, id, nullptr, 0) != 0 ||
        BCryptCreateHash(alg_, &hash_, nullptr, 0, nullptr, 0, 0) != 0)
      fail("BCrypt " + format);
    DWORD got = 0;
    BCryptGetProperty(alg_, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length_), sizeof length_,
                      &got, 0);
  }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  ~Digest() {
    if (hash_) BCryptDestroyHash(hash_);
    if (alg_) BCryptCloseAlgorithmProvider(alg_, 0);
  }
  void update(const char* data, size_t size) {
    BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(data)),
                   static_cast<ULONG>(size), 0);
  }
  std::string hex() {
    unsigned char out[64];
    BCryptFinishHash(hash_, out, length_, 0);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (DWORD i = 0; i < length_; ++i) {
      text += digits[out[i] >> 4];
      text += digits[out[i] & 15];
    }
    return text;
  }

 private:
  BCRYPT_ALG_HANDLE alg_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  DWORD length_ = 0;
};

std::string hashBytes(const std::string& format, std::string_view data) {
  Digest d(format);
  d.update(data.data(), data.size());
  return d.hex();
}

constexpr size_t kChunk = 64 * 1024;

// The digest of a file read in 64 KiB pieces; empty when it cannot be read.
std::string hashFile(const std::string& format, const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.ok()) return {};
  Digest d(format);
  std::vector<char> buffer(kChunk);
  DWORD got = 0;
  while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0)
    d.update(buffer.data(), got);
  return d.hex();
}

// --- HTTP (WinHTTP) ---

class Http {
 public:
  Http()
      : session_(WinHttpOpen(L"wine_bench/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0)) {
    if (!session_.get()) fail("WinHttpOpen");
  }

  // Calls sink for every piece of the body of a GET with the extra headers
  // (none when empty); false when the request fails or the status is not the
  // one expected. With etag, the response's ETag is written there.
  template <class Sink>
  bool get(const std::string& url, Sink&& sink, const std::wstring& headers = L"",
           DWORD expected = 200, std::wstring* etag = nullptr) {
    std::wstring wurl = wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256], path[2048];
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts)) return false;
    InternetHandle connection(WinHttpConnect(session_.get(), host, parts.nPort, 0));
    InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", path, nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!request.get() ||
        !WinHttpSendRequest(
            request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
            headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
      return false;
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (status != expected) return false;
    if (etag) {
      wchar_t value[256];
      DWORD bytes = sizeof value;
      if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_ETAG, WINHTTP_HEADER_NAME_BY_INDEX,
                               value, &bytes, WINHTTP_NO_HEADER_INDEX))
        return false;
      etag->assign(value, bytes / sizeof(wchar_t));
    }
    std::vector<char> buffer(kChunk);
    for (;;) {
      DWORD got = 0;
      if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got))
        return false;
      if (got == 0) return true;
      if (!sink(buffer.data(), static_cast<size_t>(got))) return false;
    }
  }

  // The ETag of a document, as the launcher keeps it from its last fetch.
  std::wstring etagOf(const std::string& url) {
    std::wstring etag;
    if (!get(
            url, [](const char*, size_t) { return true; }, L"", 200, &etag))
      fail("GET " + url);
    return etag;
  }

  // One conditional GET, as the launcher's up-to-date start makes: true when answered 304.
  bool notModified(const std::string& url, const std::wstring& etag) {
    return get(
        url, [](const char*, size_t) { return true; }, L"If-None-Match: " + etag, 304);
  }

  std::string fetch(const std::string& url) {
    std::string body;
    if (!get(url, [&](const char* data, size_t size) {
          body.append(data, size);
          return true;
        }))
      fail("GET " + url);
    return body;
  }

 private:
  InternetHandle session_;
};

// --- the pack documents, as the benchmark writes them ---

// The quoted value of `name = "..."` on the first line that starts with it.
std::string quoted(std::string_view text, std::string_view name) {
  const std::string lead = std::string(name) + " = \"";
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.substr(0, lead.size()) == lead) {
      const std::string_view rest = line.substr(lead.size());
      return std::string(rest.substr(0, rest.find('"')));
    }
    at = end + 1;
  }
  return {};
}

struct Entry {
  std::string key;
  std::string hash;
  bool metafile = false;
};

std::vector<Entry> parseIndex(std::string_view index) {
  std::vector<Entry> entries;
  for (size_t at = index.find("[[files]]"); at != std::string_view::npos;
       at = index.find("[[files]]", at + 1)) {
    const size_t next = index.find("[[files]]", at + 1);
    const std::string_view block =
        index.substr(at, next == std::string_view::npos ? next : next - at);
    entries.push_back({quoted(block, "file"), quoted(block, "hash"),
                       block.find("metafile = true") != std::string_view::npos});
  }
  return entries;
}

struct Pack {
  std::string base;  // the pack's address up to its last "/"
  std::vector<Entry> entries;
};

// pack.toml, its signature and index.toml, one after another as the
// launcher fetches them, with the index's digest checked.
Pack fetchPack(Http& http, const std::string& packURL) {
  const std::string pack = http.fetch(packURL);
  (void)http.fetch(packURL + ".sig");
  Pack out;
  out.base = packURL.substr(0, packURL.rfind('/') + 1);
  const std::string index = http.fetch(out.base + quoted(pack, "file"));
  const std::string_view indexTable = std::string_view(pack).substr(pack.find("[index]"));
  if (hashBytes("sha256", index) != quoted(indexTable, "hash")) fail("index.toml digest");
  out.entries = parseIndex(index);
  return out;
}

std::wstring localPath(const std::string& game, const std::string& target) {
  std::wstring path = wide(game + "\\" + target);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Runs work(i) for i in [0, count) on `threads` threads that take the next
// index in turn.
template <class Work>
void onThreads(int threads, size_t count, Work&& work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) work(i);
    });
  }
  for (auto& thread : pool) thread.join();
}

// A metafile fetched and checked against the index: its file's target,
// address, format and digest.
struct Download {
  std::string key;
  std::string target;
  std::string url;
  std::string format;
  std::string hash;
};

Download resolveMeta(Http& http, const Pack& pack, const Entry& entry) {
  const std::string meta = http.fetch(pack.base + entry.key);
  if (hashBytes("sha256", meta) != entry.hash) fail(entry.key + ": digest");
  const std::string_view download = std::string_view(meta).substr(meta.find("[download]"));
  const size_t slash = entry.key.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : entry.key.substr(0, slash + 1);
  return {entry.key, folder + quoted(meta, "filename"), quoted(download, "url"),
          quoted(download, "hash-format"), quoted(download, "hash")};
}

// As many as the launcher's own workers: its local reads, its metafile reads, its downloads.
constexpr int kMetaThreads = 8;
constexpr int kMetaFetchThreads = 16;
constexpr int kDownloadThreads = 16;

int64_t unixSeconds(const FILETIME& t) {
  const int64_t ticks = (int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000000;
}

std::string readAll(const std::wstring& path);

// Where the up-to-date floor finds pack.toml's ETag: beside the game folder,
// written by the run before its rounds.
std::string etagFileFor(const std::string& game) { return game + ".etag"; }

int plainStart(const std::string& packURL, const std::string& game) {
  Http http;
  if (!http.notModified(packURL, wide(readAll(wide(etagFileFor(game))))))
    fail("pack.toml was not answered 304");
  Handle file(CreateFileW(localPath(game, ".torvelund-state.json").c_str(), GENERIC_READ,
                          FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.ok()) fail("no state file");
  LARGE_INTEGER size{};
  GetFileSizeEx(file.get(), &size);
  std::string state(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), state.data(), static_cast<DWORD>(state.size()), &got, nullptr))
    fail("read state");
  struct Recorded {
    std::string target;
    int64_t size, mtime;
  };
  std::vector<Recorded> recorded;
  for (size_t at = state.find("\"target\": \""); at != std::string::npos;
       at = state.find("\"target\": \"", at + 1)) {
    const size_t begin = at + 11;
    Recorded r{state.substr(begin, state.find('"', begin) - begin), 0, 0};
    r.size = std::atoll(state.c_str() + state.find("\"size\": ", begin) + 8);
    r.mtime = std::atoll(state.c_str() + state.find("\"mtime\": ", begin) + 9);
    if (!r.target.empty()) recorded.push_back(std::move(r));
  }
  int changed = 0;
  for (const Recorded& r : recorded) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(localPath(game, r.target).c_str(), GetFileExInfoStandard, &data) ||
        ((int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow) != r.size ||
        unixSeconds(data.ftLastWriteTime) != r.mtime)
      ++changed;
  }
  if (recorded.empty() || changed) fail(std::to_string(changed) + " files changed");
  return 0;
}

int plainReverify(const std::string& packURL, const std::string& game) {
  Http http;
  const Pack pack = fetchPack(http, packURL);
  std::vector<const Entry*> metafiles, files;
  for (const Entry& e : pack.entries) (e.metafile ? metafiles : files).push_back(&e);
  std::atomic<int> wrong{0};
  // The plain files on eight threads, then the metafiles on 16, as the
  // launcher's readers of local files and its metafile workers.
  onThreads(kMetaThreads, files.size(), [&](size_t i) {
    if (hashFile("sha256", localPath(game, files[i]->key)) != files[i]->hash) ++wrong;
  });
  onThreads(kMetaFetchThreads, metafiles.size(), [&](size_t i) {
    const Download d = resolveMeta(http, pack, *metafiles[i]);
    if (hashFile(d.format, localPath(game, d.target)) != d.hash) ++wrong;
  });
  if (wrong) fail(std::to_string(wrong) + " files differ");
  return 0;
}

// Creates every missing folder above path.
void createParents(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
}

HANDLE createPart(const std::wstring& part) {
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PATH_NOT_FOUND) return h;
  createParents(part);
  return CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}

bool download(Http& http, const Download& d, const std::string& game) {
  const std::wstring target = localPath(game, d.target);
  const std::wstring part = target + L".part";
  bool fetched = false;
  std::string got;
  {
    Handle file(createPart(part));
    if (!file.ok()) return false;
    Digest digest(d.format);
    fetched = http.get(d.url, [&](const char* data, size_t size) {
      digest.update(data, size);
      DWORD written = 0;
      return WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
             written == size;
    });
    got = digest.hex();
  }
  return fetched && got == d.hash &&
         MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int plainInstall(const std::string& packURL, const std::string& game) {
  Http http;
  const Pack pack = fetchPack(http, packURL);
  std::vector<Download> jobs(pack.entries.size());
  onThreads(kMetaFetchThreads, pack.entries.size(), [&](size_t i) {
    const Entry& e = pack.entries[i];
    jobs[i] = e.metafile ? resolveMeta(http, pack, e)
                         : Download{e.key, e.key, pack.base + e.key, "sha256", e.hash};
  });
  std::sort(jobs.begin(), jobs.end(),
            [](const Download& a, const Download& b) { return a.key < b.key; });
  std::atomic<int> failed{0};
  onThreads(kDownloadThreads, jobs.size(), [&](size_t i) {
    if (!download(http, jobs[i], game)) ++failed;
  });
  if (failed) fail(std::to_string(failed) + " downloads failed");
  return 0;
}

LRESULT CALLBACK onPlainWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  DrawTextW(dc, L"Проверяю сборку…", -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(window, &paint);
  return 0;
}

// A window with one line of text, shown and painted before the plain
// program's work, as the launcher shows and paints its own before its
// update cycle starts. It is left to the process's end, as the launcher's
// window is when the driver ends it: destroyed by a thread that handled no
// message during the work, it took Wine two seconds.
void showPlainWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = onPlainWindowMessage;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"WineBenchPlain";
  if (!RegisterClassW(&windowClass)) fail("cannot register the window class");
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"wine_bench", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 880, 552, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (!window) fail("cannot make the window");
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);  // paints it now
  // What showing it queued (activation, the frame) is handled before the work.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// --- the driver ---

double now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / frequency;
}

std::wstring quoteArgument(const std::wstring& arg) {
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

// Starts a program; its process handle.
HANDLE start(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const auto& a : args) line += (line.empty() ? L"" : L" ") + quoteArgument(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(args[0].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    fail("cannot start " + narrow(args[0]));
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

std::wstring selfPath() {
  wchar_t path[32768];
  const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, n);
}

std::string readAll(const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr));
  if (!file.ok()) return {};
  LARGE_INTEGER size{};
  GetFileSizeEx(file.get(), &size);
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  text.resize(got);
  return text;
}

// One timed run of a process: seconds from its start to the point measured,
// and its peak working set by then.
struct Timing {
  double seconds = 0;
  double peakMiB = 0;
};

double peakMiB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
  return double(counters.PeakWorkingSetSize) / (1 << 20);
}

// This program as a process of its own, for one mode, until it ends.
Timing timePlain(const std::wstring& mode, const std::string& packURL, const std::string& game) {
  const double began = now();
  const std::wstring peakFile = wide(game) + L".peak";
  Handle process(start({selfPath(), mode, wide(packURL), wide(game), peakFile}));
  WaitForSingleObject(process.get(), INFINITE);
  Timing t{now() - began, 0};
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  if (code != 0) fail("the plain " + narrow(mode) + " failed");
  t.peakMiB = std::atof(readAll(peakFile).c_str());
  return t;
}

// Longer than any cycle of the benchmark's pack takes under Wine.
constexpr double kLauncherLimit = 600;

struct Launcher {
  std::wstring exe;
  std::string site;
  std::string data;

  std::string game() const { return data + "\\prism\\instances\\Torvelund\\minecraft"; }
  std::string packURL() const { return site + "/pack/pack.toml"; }

  // From the launcher's start until its log says that the update cycle
  // ended, with the moment its window showed; the cycle's log line. The
  // launcher is then ended.
  Timing run(std::string& line, double& windowShown) const {
    const std::wstring log = wide(data + "\\launcher.log");
    DeleteFileW(log.c_str());
    const double began = now();
    Handle process(
        start({exe, L"--dir", wide(data), L"--site", wide(site), L"--prism-url",
               wide(site + "/download/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip"),
               L"--no-self-update"}));
    int64_t seen = -1;
    windowShown = 0;
    Timing t;
    for (;;) {
      if (windowShown == 0) {
        HWND window = FindWindowW(L"TorvelundLauncher", nullptr);
        if (window && IsWindowVisible(window)) windowShown = now() - began;
      }
      WIN32_FILE_ATTRIBUTE_DATA info{};
      if (GetFileAttributesExW(log.c_str(), GetFileExInfoStandard, &info) &&
          int64_t(info.nFileSizeLow) != seen) {
        seen = info.nFileSizeLow;
        const std::string text = readAll(log);
        const size_t done = text.find("сборка 1.0-bench: скачано");
        const size_t error = text.find("ошибка: ");
        if (done != std::string::npos || error != std::string::npos) {
          t = Timing{now() - began, peakMiB(process.get())};
          const size_t at = done != std::string::npos ? done : error;
          line = text.substr(at, text.find('\n', at) - at);
          if (error != std::string::npos) fail("the launcher failed: " + line);
          break;
        }
      }
      if (WaitForSingleObject(process.get(), 2) == WAIT_OBJECT_0) fail("the launcher ended");
      if (now() - began > kLauncherLimit) fail("the launcher's cycle did not end");
    }
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), INFINITE);
    return t;
  }
};

void removeTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::path(wide(path)), error);
  if (error) fail("cannot empty " + path);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

struct Table {
  const char* title;
  const char* target;
  std::vector<Timing> ours, plain;
  std::vector<double> windows;

  void add(const Timing& o, double window, const Timing& p) {
    ours.push_back(o);
    windows.push_back(window);
    plain.push_back(p);
  }

  void print() const {
    std::printf("%s\n  %5s %9s %9s %9s %7s %9s %9s\n", title, "round", "ours ms", "window ms",
                "plain ms", "ratio", "ours MiB", "plain MiB");
    std::vector<double> o, w, p, ratios, om, pm;
    for (size_t i = 0; i < ours.size(); ++i) {
      o.push_back(ours[i].seconds);
      w.push_back(windows[i]);
      p.push_back(plain[i].seconds);
      ratios.push_back(ours[i].seconds / plain[i].seconds);
      om.push_back(ours[i].peakMiB);
      pm.push_back(plain[i].peakMiB);
      std::printf("  %5zu %9.0f %9.0f %9.0f %7.2f %9.1f %9.1f\n", i + 1, o.back() * 1e3,
                  w.back() * 1e3, p.back() * 1e3, ratios.back(), om.back(), pm.back());
    }
    std::printf("  %5s %9.0f %9.0f %9.0f %7.2f %9.1f %9.1f   (target: %s)\n", "median",
                median(o) * 1e3, median(w) * 1e3, median(p) * 1e3, median(ratios), median(om),
                median(pm), target);
    std::fflush(stdout);
  }
};

int runBench(const std::wstring& exe, const std::string& site, const std::string& data,
             const std::string& plainGame, int rounds) {
  const Launcher launcher{exe, site, data};
  std::string line;
  double window = 0;
  // Untimed: installs Prism and the pack once, and warms Wine and the caches.
  launcher.run(line, window);
  std::printf("warm-up: %s\n", line.c_str());
  Table install{"first install of the pack, the game folder emptied", "<= 1.05", {}, {}, {}};
  Table upToDate{"up-to-date start", "<= 1.5", {}, {}, {}};
  Table reverify{"re-verification, the state file removed", "<= 1.5", {}, {}, {}};
  const std::string state = launcher.game() + "\\.torvelund-state.json";
  {
    // The validator the launcher kept for pack.toml, for the up-to-date floor.
    Http http;
    const std::string etag = narrow(http.etagOf(launcher.packURL()));
    Handle file(CreateFileW(wide(etagFileFor(launcher.game())).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file.ok() || !WriteFile(file.get(), etag.data(), DWORD(etag.size()), &written, nullptr))
      fail("cannot write the ETag file");
  }
  for (int round = 0; round < rounds; ++round) {
    // Whichever goes first may find the caches colder: each goes first every other round.
    const bool oursFirst = round % 2 == 0;
    auto both = [&](Table& table, const std::function<Timing()>& runOurs,
                    const std::function<Timing()>& runPlain) {
      Timing ours, plain;
      if (oursFirst) {
        ours = runOurs();
        plain = runPlain();
      } else {
        plain = runPlain();
        ours = runOurs();
      }
      table.add(ours, window, plain);
    };
    both(
        install,
        [&] {
          removeTree(launcher.game());
          const Timing ours = launcher.run(line, window);
          if (line.find("скачано 3000,") == std::string::npos) fail("install: " + line);
          return ours;
        },
        [&] {
          removeTree(plainGame);
          return timePlain(L"install", launcher.packURL(), plainGame);
        });
    both(
        upToDate,
        [&] {
          const Timing ours = launcher.run(line, window);
          if (line.find("актуальна=true") == std::string::npos) fail("up-to-date: " + line);
          return ours;
        },
        [&] { return timePlain(L"start", launcher.packURL(), launcher.game()); });
    if (!DeleteFileW(wide(state).c_str())) fail("cannot remove the state file");
    both(
        reverify,
        [&] {
          const Timing ours = launcher.run(line, window);
          if (line.find("скачано 0,") == std::string::npos) fail("reverify: " + line);
          return ours;
        },
        [&] { return timePlain(L"reverify", launcher.packURL(), launcher.game()); });
    std::printf("round %d of %d done\n", round + 1, rounds);
    std::fflush(stdout);
  }
  std::printf(
      "ours: the launcher from its start until its log says the cycle ended (window: when its "
      "window showed); plain: the plain program from its start to its end; ratio = ours / plain "
      "(below 1: faster than the plain program); MiB: peak working set\n");
  install.print();
  upToDate.print();
  reverify.print();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(narrow(argv[i]));
  // The plain program's modes write their peak working set to the file named last.
  if (args.size() == 4 && args[0] != "run") {
    const std::wstring peakFile = argv[4];
    args.pop_back();
    showPlainWindow();
    const int code = args[0] == "start"      ? plainStart(args[1], args[2])
                     : args[0] == "reverify" ? plainReverify(args[1], args[2])
                     : args[0] == "install"  ? plainInstall(args[1], args[2])
                                             : 2;
    const std::string peak = std::to_string(peakMiB(GetCurrentProcess()));
    Handle file(
        CreateFileW(peakFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file.ok() || !WriteFile(file.get(), peak.data(), DWORD(peak.size()), &written, nullptr))
      fail("cannot write the peak file");
    return code;
  }
  if (args.size() == 6 && args[0] == "run")
    return runBench(argv[2], args[2], args[3], args[4], std::atoi(args[5].c_str()));
  if (args.size() == 3 && args[0] == "start") return plainStart(args[1], args[2]);
  if (args.size() == 3 && args[0] == "reverify") return plainReverify(args[1], args[2]);
  if (args.size() == 3 && args[0] == "install") return plainInstall(args[1], args[2]);
  std::fprintf(stderr,
               "usage: wine_bench run <launcher.exe> <site origin> <data folder> <plain folder> "
               "<rounds>\n       wine_bench start|reverify|install <pack url> <game folder> "
               "[peak file]\n");
  return 2;
}
