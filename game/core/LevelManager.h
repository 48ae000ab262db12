// LevelManager: the level list, the stored index of the current level ("LastLevel"), the level's
// started state with its start and finish events, and the requests to load the first, next,
// previous or same level again.
#pragma once

#include <memory>

#include "game/core/Event.h"
#include "game/core/LevelData.h"
#include "game/core/Singleton.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class LevelManager : public Singleton<LevelManager> {
 public:
  std::shared_ptr<::game::LevelData> LevelData;
  Event<> OnLevelStart{"LevelManager.OnLevelStart"};
  Event<> OnLevelFinish{"LevelManager.OnLevelFinish"};
  bool isLevelStarted = false;

  // The entry at LevelIndex, or nullptr when the list is missing or empty.
  const Level* CurrentLevel() const;
  // The stored index; a value outside the list (or negative) reads as 0.
  int LevelIndex() const;
  void SetLevelIndex(int value);
  bool IsLevelStarted() const { return isLevelStarted; }
  void SetIsLevelStarted(bool v) { isLevelStarted = v; }

  void StartLevel();
  void FinishLevel();
  void LoadLastLevel();
  void ReloadLevel();
  void LoadNextLevel();
  void LoadPreviousLevel();

  static void Register(eng::TypeRegistry& types);

 private:
  int LevelCount() const;
  void LoadCurrentLevel();
};

}  // namespace game
