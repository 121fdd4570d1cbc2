#include "status_record.h"

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/path.h"

namespace tv::status {

std::string statusRecord(const ServerStatus& status) {
  nlohmann::ordered_json record;
  record["online"] = status.Online;
  record["players"] = status.Players;
  record["max"] = status.Max;
  record["motd"] = status.MOTD;
  record["version"] = status.Version;
  // Text that is not UTF-8 goes out as U+FFFD rather than failing the dump.
  return record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string statusPath(const std::string& siteFolder) {
  return joinPath(siteFolder, "api", "status");
}

Status publishStatus(const std::string& siteFolder, const ServerStatus& status) {
  const FileInfo site = TRY_WRAP(statPath(siteFolder), "папка сайта");
  if (!site.isDir) return Error("папка сайта " + siteFolder + ": это не папка");
  TRY(createDirs(joinPath(siteFolder, "api")));
  const std::string path = statusPath(siteFolder);
  const std::string record = statusRecord(status);
  if (Result<std::string> held = readFile(path); held && *held == record) return {};
  // Lost in a power cut, the record costs nothing: the next pass writes it
  // again, so it is not flushed every time.
  return writeFileAtomic(path, record, 0644, Durability::Cached);
}

}  // namespace tv::status
