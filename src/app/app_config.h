// What the controller is built with: the options as start-up read them, the
// build's settings it needs, its waits, and the edges to the platform.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/paths.h"
#include "pack/curseforge_api.h"
#include "pack/retry.h"

namespace tv {

// How long the launcher waits at each step of its hand-over to the game and
// between site polls. Tests shorten them; the player always gets these.
struct AppTimings {
  std::chrono::milliseconds minimizeAfter{4000};  // launch -> minimise (or play again)
  std::chrono::milliseconds closeAfter{20000};    // minimise -> close
  std::chrono::milliseconds pollDeadline{10000};  // one site-poll pass
  // The site poll's beat, from the end of a pass to the next, and the
  // longest wait it grows to while the site keeps failing; each wait is
  // jittered (app/poll_schedule.h).
  std::chrono::milliseconds pollEvery{30000};
  std::chrono::milliseconds pollLongest{300000};
  std::chrono::milliseconds retryStep =
      kRetryStep;  // the wait before download attempt n is n times this
  // How long a copy started by a self-update says so.
  std::chrono::milliseconds updatedNotice{5000};
};

struct AppConfig {
  std::string site;            // trailing "/" already removed
  std::string packURL;         // already defaulted to site + "/pack/pack.toml"
  std::string prismSrc;        // the prism-url option
  std::string serverOverride;  // the server option
  Paths paths;
  bool autoplay = false;
  bool selfUpd = true;
  // Started by a self-update (the after-update option): this copy never
  // updates itself again, whatever the site says.
  bool afterUpdate = false;
  std::vector<std::string> args;  // the process arguments after the program name, for the restart
  // The keys that sign packs and launcher releases, in the build setting's
  // form (net/signature.h); empty: nothing is signed.
  std::string signingKeys;
  // The operator's CurseForge key and where the API and the files' hosts
  // are, for packs that take mods from CurseForge.
  CurseForgeAccess curseforge;

  // The edges to the platform. Left empty, each is the real one; tests put
  // stand-ins here.
  std::string prismSHA256;  // expected Prism archive digest; empty: the built-in one
  std::string executable;   // the executable a self-update replaces; empty: the running one
  // Opens a folder or a web address with the shell.
  std::function<void(const std::string& target)> shellOpen;
  // Starts the replaced executable with the given arguments, not waiting for it.
  std::function<Status(const std::string& exe, const std::vector<std::string>& args)> startProcess;
  // Ends the process with status 0 once the new executable runs. A stand-in
  // that returns ends the update cycle instead, with nothing else done.
  std::function<void()> endProcess;
  AppTimings timings;
  // The context that every task of the controller runs under; empty: one
  // that never ends, as the launcher's own. A test ends it to stop the
  // site poller.
  ContextPtr context;
};

}  // namespace tv
