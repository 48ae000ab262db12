// Shared set-up of the fuzz targets: a quiet log and an engine with the game's types over a
// throwaway data folder holding an asset and a template that fuzzed files may name.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/GameTypes.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace fuzz {

struct GameData {
  std::filesystem::path dir;
  std::unique_ptr<eng::Engine> engine;

  GameData() {
    eng::Log::SetConsoleEnabled(false);
    // In memory where the system has it: the asset target writes a file per input.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/crowdrun-fuzz-XXXXXX"
                                                                     : "/tmp/crowdrun-fuzz-XXXXXX";
    dir = ::mkdtemp(pattern.data());
    Write("build_list.json", R"({"scenes": []})");
    Write("assets/Levels.json", R"({"type": "LevelData", "Levels": [{"LoadLevelID": "Level1", "LevelTypes": ["Default"]}]})");
    Write("templates/Gem.json", R"({"entity": {"name": "Gem", "children": [{"name": "Mesh"}]}})");
    eng::EngineConfig config;
    config.dataDir = dir;
    config.installModules = eng::InstallEngineModules;
    config.registerTypes = game::RegisterGameTypes;
    engine = std::make_unique<eng::Engine>(config);
  }
  ~GameData() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& relative, std::string_view text) const {
    const auto file = dir / relative;
    if (!std::filesystem::is_directory(file.parent_path())) std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
};

inline void QuietLog() { eng::Log::SetConsoleEnabled(false); }

}  // namespace fuzz
