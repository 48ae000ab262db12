// Snapshots of a running world for testers: every loaded scene with each entity's path, active
// flags, world position and local scale, and each component's type with the current value of
// every registered field and, for types that register one, a "runtime" object with the running
// state no field holds (a body's velocity, an animator's parameters and state), as JSON.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace eng {
class Engine;
}

namespace app {

nlohmann::ordered_json SnapshotWorld(eng::Engine& engine);

// Writes the snapshot to `file` through WriteFileAtomically (a reader never sees half of it, and
// a link, device or folder at `file` is refused untouched);
// returns an empty string or the reason it could not.
std::string WriteSnapshot(eng::Engine& engine, const std::filesystem::path& file);

}  // namespace app
