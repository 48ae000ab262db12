// The data folder beside the executable: the installed layout first, then the build tree's link.
#include "app/DataFolder.h"

#include <system_error>

#include "platform/data/FieldCodec.h"

#ifndef CROWDRUN_INSTALLED_DATA_DIR
// Used unless the build defines its own value. A relative path is taken from the executable's
// folder; an absolute one replaces that folder when joined.
#define CROWDRUN_INSTALLED_DATA_DIR "../share/games/crowdrun"
#endif

namespace app {

std::vector<std::filesystem::path> DataFolderCandidates(const std::filesystem::path& executableFolder) {
  // Normalizing works on the text alone, without touching the disk: /usr/games becomes
  // /usr/share/games/crowdrun.
  return {(executableFolder / CROWDRUN_INSTALLED_DATA_DIR).lexically_normal(), executableFolder / "data"};
}

std::filesystem::path FindDataFolder(const std::filesystem::path& executableFolder, std::string& error) {
  if (executableFolder.empty()) {
    error = "the system does not say where the game's executable is, so its data folder is unknown; name it with --data DIR";
    return {};
  }
  std::string looked;
  for (const std::filesystem::path& candidate : DataFolderCandidates(executableFolder)) {
    std::error_code ec;
    // With `ec` a folder that cannot be read counts as not found instead of throwing, and the
    // search goes on.
    if (std::filesystem::is_regular_file(candidate / "build_list.json", ec)) return candidate;
    looked += (looked.empty() ? "" : " nor in ") + eng::Clip(candidate.string(), 240);
  }
  error = "no data folder beside the game (no build_list.json in " + looked + "); name one with --data DIR";
  return {};
}

}  // namespace app
