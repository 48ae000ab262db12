// The level list asset and its registration.
#include "game/core/LevelData.h"

#include "game/core/EventManager.h"
#include "platform/data/DataFile.h"
#include "platform/data/FieldCodec.h"
#include "platform/data/TypeRegistry.h"

namespace game {

Level LevelData::CreateLevel() { return Level(this); }

void LevelData::UpdateHyperGUI() { EventManager::OnLevelDataChange.Raise(); }

std::string LevelData::Check() const {
  for (size_t i = 0; i < Levels.size(); ++i)
    if (Levels[i].LoadLevelID.find("Level") == std::string::npos)
      return "Levels[" + std::to_string(i) + "]: '" + eng::Clip(Levels[i].LoadLevelID) +
             "' is not a level scene (a level scene's name contains \"Level\")";
  return {};
}

void LevelData::OnLoaded() {
  for (Level& level : Levels) level.levelData = this;
}

void LevelData::Register(eng::TypeRegistry& types) {
  types.AddEnumType<LevelType>("LevelType", {{"Default", 0}});
  types.AddRecordType<Level>("Level").Field("LevelTypes", &Level::LevelTypes).Field("LoadLevelID", &Level::LoadLevelID);
  types.AddAssetType<LevelData>("LevelData").Field("Levels", &LevelData::Levels);
  // The level list names the level scenes: each one goes on the build list as scenes/NAME.json, so
  // a new level needs its file and its entry in the list and nothing else.
  types.AddSceneSource([](const std::filesystem::path& dataDir) {
    std::vector<std::pair<std::string, std::string>> scenes;
    const std::filesystem::path file = dataDir / "assets" / "LevelData.json";
    if (!std::filesystem::is_regular_file(file)) return scenes;
    const eng::ParsedFile list = eng::ReadJsonFile(file, file.generic_string());
    if (!list.error.empty() || !list.doc.is_object() || !list.doc.contains("Levels") || !list.doc["Levels"].is_array())
      return scenes;
    for (const auto& level : list.doc["Levels"])
      if (level.is_object() && level.contains("LoadLevelID") && level["LoadLevelID"].is_string()) {
        const std::string name = level["LoadLevelID"].get<std::string>();
        if (name.find("Level") != std::string::npos) scenes.emplace_back(name, "scenes/" + name + ".json");
      }
    return scenes;
  });
}

}  // namespace game
