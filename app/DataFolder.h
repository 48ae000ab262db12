// Where the game's data folder is when the command line does not name one: beside the executable,
// so an installed game and a build tree both find theirs wherever they were put.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The places looked at, in order: the installed data folder as seen from the installed executable's
// folder (`../share/games/crowdrun` for games/crowdrun), then `data` next to the executable (the
// build tree links it to the checkout's data folder).
std::vector<std::filesystem::path> DataFolderCandidates(const std::filesystem::path& executableFolder);

// The first candidate that holds a build_list.json file, or an empty path and `error` saying where
// it looked.
std::filesystem::path FindDataFolder(const std::filesystem::path& executableFolder, std::string& error);

}  // namespace app
