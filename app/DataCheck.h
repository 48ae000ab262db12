// The data check (`crowdrun --check-data`): reads the build list, the level list, every scene,
// template and asset of a data folder without playing, reports every error it finds, and warns
// about content no play can reach (encounters outside the crowd's lanes, encounters closer than the
// crowd's length in one lane, a level without a finish line or a boss).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace app {

struct DataCheckReport {
  // Each one line: "file: entity path: field: what is wrong; what to do".
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

DataCheckReport CheckData(const std::filesystem::path& dataDir);

// Runs the check, prints each error and warning on its own line and a summary; returns the exit
// code: 1 when there is an error, 0 otherwise.
int RunDataCheck(const std::filesystem::path& dataDir, std::ostream& out);

}  // namespace app
