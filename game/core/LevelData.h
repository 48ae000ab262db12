// The level list: LevelData is a data asset of Level entries in playing order, each naming the
// level scene to load (a scene whose name contains "Level"). LevelType tags a level's kind (the
// game does not read it yet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Asset.h"

namespace eng {
class TypeRegistry;
}

namespace game {

enum class LevelType : int32_t { Default = 0 };

class LevelData;

struct Level {
  std::vector<LevelType> LevelTypes;
  std::string LoadLevelID;      // name of the level scene
  LevelData* levelData = nullptr;  // the list that owns this entry

  Level() = default;
  explicit Level(LevelData* _levelData) : levelData(_levelData) {}
};

class LevelData : public eng::Asset {
 public:
  std::vector<Level> Levels;

  // Editing aids: a new entry owned by this list (not added to it), and the change notice.
  Level CreateLevel();
  void UpdateHyperGUI();

  // Refuses an entry that names no level scene: the scene flow replaces only scenes whose name
  // contains "Level", so any other scene would pile up with every load.
  std::string Check() const override;
  void OnLoaded() override;
  static void Register(eng::TypeRegistry& types);
};

}  // namespace game
