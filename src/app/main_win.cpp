// The program's entry point: options, the single-instance rule, the data
// folders and the log; then the start-up thread becomes the window's thread.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "app/self_update.h"
#include "app/single_instance.h"
#include "base/file.h"
#include "base/log.h"
#include "base/log_file.h"
#include "base/path.h"
#include "base/paths.h"
#include "base/system_callback.h"
#include "base/utf.h"
#include "base/version.h"
#include "build_settings.h"
#include "net/http.h"
#include "ui/gui_win.h"
#include "ui/snapshot.h"

namespace {

std::vector<std::string> processArguments(std::string& programName) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) {
    std::string arg = tv::narrow(argv[i]);
    if (i == 0)
      programName = tv::baseName(arg);
    else
      args.push_back(arg);
  }
  LocalFree(argv);
  return args;
}

// A GUI program has no console of its own: the text goes to the standard
// error handle when there is one (redirected, or under Wine), else to the
// console of the shell that started the program. Started from a shortcut
// or by a double-click there is neither, and a message box shows it.
void tellUser(const std::string& text, bool isError) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if ((!err || err == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    err = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring wide = tv::widen(text);
    DWORD written = 0;
    if (err && err != INVALID_HANDLE_VALUE &&
        WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
      return;
    }
  }
  DWORD written = 0;
  if (err && err != INVALID_HANDLE_VALUE &&
      WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return;
  }
  MessageBoxW(nullptr, tv::widen(text).c_str(), L"Torvelund",
              MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tv;
  // Before any request, so that every one of them names the launcher's site.
  configureHttpClient({settings::kDefaultSite});

  std::string programName = "torvelund-launcher.exe";
  std::vector<std::string> args = processArguments(programName);
  OptionDefaults defaults{defaultDataDir(getEnv("LOCALAPPDATA")), settings::kDefaultSite,
                          settings::kPrismURL, settings::kCurseForgeAPI};
  ParsedOptions parsed = parseOptions(args, defaults, programName);
  if (parsed.exitCode) {
    tellUser(parsed.message, *parsed.exitCode != 0);
    return *parsed.exitCode;
  }
  const Options& opt = parsed.options;

  if (!singleInstance(opt.afterUpdate)) return 0;
  cleanupOldExe();

  std::string site = opt.site;
  while (!site.empty() && site.back() == '/') site.pop_back();

  AppConfig config;
  config.site = site;
  config.packURL = opt.pack.empty() ? site + "/pack/pack.toml" : opt.pack;
  config.prismSrc = opt.prismURL;
  config.serverOverride = opt.server;
  config.paths = newPaths(opt.dir);
  config.autoplay = opt.autoplay;
  config.selfUpd = !opt.noSelfUpdate;
  config.afterUpdate = opt.afterUpdate;
  config.args = args;
  config.signingKeys = settings::kSigningKeys;
  config.curseforge = {settings::kCurseForgeKey, opt.curseforgeAPI, settings::kCurseForgeCDN};

  // Both live until the process ends: background tasks still hold them
  // when the window closes, so they are never destroyed.
  auto* st = new UIState();
  auto* app = new App(config, *st);
  // The update cycle's look at the game folder needs no window: it is made
  // while the window is.
  app->lookAhead();

  (void)createDirs(config.paths.Root);
  // Each start appends, so the log of a start that follows an update (or a
  // crash) still holds what came before it.
  std::FILE* logFile = openLogFile(joinPath(config.paths.Root, kLogFileName));
  if (logFile) logSetOutput(logFile);
  logf("Torvelund launcher %s, dir=%s, pack=%s", launcherVersion, config.paths.Root.c_str(),
       config.packURL.c_str());

  const std::string shot = opt.shot;
  RunGUI(
      *st, [app](const std::string& id) { app->onClick(id); },
      [app, shot](GUI& gui) {
        app->attachWindow(&gui);
        // A task that throws ends alone, with a log line; the window stays.
        std::thread([app]() noexcept {
          runCaught("опрос сайта", [&] { app->siteLoop(); });
        }).detach();
        std::thread([app]() noexcept { runCaught("обновление", [&] { app->update(); }); }).detach();
        std::thread([app]() noexcept {
          runCaught("уведомление об обновлении", [&] { app->noticeUpdated(); });
        }).detach();
        if (!shot.empty()) {
          std::thread([&gui, shot]() noexcept {
            runCaught("снимок окна", [&] { snapshotLoop(gui, shot); });
          }).detach();
        }
      });

  app->windowClosed();
  if (logFile) {
    logSetOutput(nullptr);
    std::fclose(logFile);
  }
  // The background tasks end with the process; ExitProcess stops them before
  // anything static is torn down under their feet.
  ExitProcess(0);
}
