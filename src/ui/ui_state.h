// What the main screen shows, shared between the background tasks that
// change it and the window that draws it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/records.h"

namespace tv {

// One optional mod on the choice screen.
struct OptionalModRow {
  std::string Key;  // the metafile's key
  std::string Name;
  std::string Description;
  bool On = false;  // the box is ticked
};

// One file on the guided download's screen, fetched by the player in the
// browser.
struct BlockedFileRow {
  std::string ModName;
  std::string FileName;
  std::string Page;     // its page on CurseForge; empty: none known
  bool Placed = false;  // found and put in place: checked off
};

struct UIData {
  // The last successful status read; a stored record never changes, so a
  // copy of the pointer is a copy of the record.
  std::shared_ptr<const ServerStatus> Status;
  bool StatusErr = false;  // the last status read failed
  std::string Address;     // the server address from the site
  std::vector<NewsItem> News;
  std::string Phase = "Запуск…";
  std::string Detail;
  // 0..1 a bar; below 0 a moving bar; above 1 no bar.
  double Fraction = -1;
  std::string Error;  // shown in place of Phase when not empty
  // A short word that stands in place of Phase for a few seconds (Error
  // still goes first): "Лаунчер обновлён до 1.0.1".
  std::string Notice;
  bool PlayEnabled = false;
  std::string PlayLabel = "Играть";
  std::string PackVersion;
  // The components the pack declares ("minecraft", "neoforge"), once a pack
  // has been read; the header names them.
  std::map<std::string, std::string> PackVersions;
  // The choice screen of optional mods, shown in place of the main screen
  // while ChoosingMods is set: its rows, and the page of them shown.
  bool ChoosingMods = false;
  std::vector<OptionalModRow> OptionalMods;
  int OptionalModsPage = 0;
  // The pack has optional mods: the main screen offers «Моды по выбору».
  bool HasOptionalMods = false;
  // The guided download of files kept off other tools, shown in place of
  // the main screen while GuidingDownloads is set, and the page shown.
  bool GuidingDownloads = false;
  std::vector<BlockedFileRow> BlockedFiles;
  int BlockedFilesPage = 0;
};

// The data behind its lock: a change runs under it, and the window reads a
// copy taken under it, so no reader ever sees half a change.
class UIState {
 public:
  UIData copy() const {
    std::lock_guard lock(mu_);
    return data_;
  }

  // Runs change(UIData&) under the lock and gives back what it returns.
  template <class Change>
  decltype(auto) update(Change&& change) {
    std::lock_guard lock(mu_);
    return std::forward<Change>(change)(data_);
  }

  // Runs look(const UIData&) under the lock, for a reader that needs a field
  // or two rather than a whole copy.
  template <class Look>
  decltype(auto) read(Look&& look) const {
    std::lock_guard lock(mu_);
    return std::forward<Look>(look)(static_cast<const UIData&>(data_));
  }

 private:
  // Held only while a change runs, while the window copies the data, or
  // while the window reads Fraction. Never held with the controller's own
  // lock (app/controller_state.h).
  mutable std::mutex mu_;
  UIData data_;
};

}  // namespace tv
