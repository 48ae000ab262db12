// The level list asset and its registration.
#include "game/core/LevelData.h"

#include "game/core/EventManager.h"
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
}

}  // namespace game
