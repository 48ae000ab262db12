// LevelManager: level progression over the stored index.
#include "game/core/LevelManager.h"

#include "game/core/PlayerPrefKeys.h"
#include "game/core/SceneController.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Preferences.h"

namespace game {

int LevelManager::LevelCount() const { return LevelData ? static_cast<int>(LevelData->Levels.size()) : 0; }

int LevelManager::LevelIndex() const {
  const int stored = GetEngine().Prefs().GetInt(PlayerPrefKeys::LastLevel, 0);
  if (stored < 0 || stored >= LevelCount()) return 0;
  return stored;
}

void LevelManager::SetLevelIndex(int value) { GetEngine().Prefs().SetInt(PlayerPrefKeys::LastLevel, value); }

const Level* LevelManager::CurrentLevel() const {
  if (LevelCount() == 0) return nullptr;
  return &LevelData->Levels[LevelIndex()];
}

void LevelManager::StartLevel() {
  if (isLevelStarted) return;
  isLevelStarted = true;
  OnLevelStart.Raise();
}

void LevelManager::FinishLevel() {
  if (!isLevelStarted) return;
  isLevelStarted = false;
  OnLevelFinish.Raise();
}

void LevelManager::LoadCurrentLevel() {
  const Level* level = CurrentLevel();
  if (!level) {
    eng::Log::Error("LevelManager: the level list is empty, there is no level to load");
    return;
  }
  if (SceneController* sc = SceneController::Instance()) sc->LoadScene(level->LoadLevelID);
}

void LevelManager::LoadLastLevel() {
  FinishLevel();
  LoadCurrentLevel();
}

void LevelManager::ReloadLevel() {
  FinishLevel();
  LoadCurrentLevel();
}

void LevelManager::LoadNextLevel() {
  FinishLevel();
  if (LevelCount() == 0) return LoadCurrentLevel();  // logs that there is nothing to load
  SetLevelIndex(LevelIndex() + 1);
  if (LevelIndex() > LevelCount() - 1) SetLevelIndex(0);
  LoadCurrentLevel();
}

void LevelManager::LoadPreviousLevel() {
  FinishLevel();
  if (LevelCount() == 0) return LoadCurrentLevel();
  // The wrap tests the new value itself: a stored negative index would read back as 0.
  const int previous = LevelIndex() - 1;
  SetLevelIndex(previous);
  if (previous < 0) SetLevelIndex(LevelCount() - 1);
  LoadCurrentLevel();
}

void LevelManager::Register(eng::TypeRegistry& types) {
  // The game starts at the consent scene and its agree control switches to the boot scene, which
  // holds the managers; a build list that names them must keep them there.
  types.FixSceneAt(0, "Consent");
  types.FixSceneAt(1, "Boot");
  types.AddComponentType<LevelManager>("LevelManager")
      .Field("LevelData", &LevelManager::LevelData)
      .Operation("StartLevel", &LevelManager::StartLevel)
      .Operation("FinishLevel", &LevelManager::FinishLevel)
      .Operation("LoadLastLevel", &LevelManager::LoadLastLevel)
      .Operation("ReloadLevel", &LevelManager::ReloadLevel)
      .Operation("LoadNextLevel", &LevelManager::LoadNextLevel)
      .Operation("LoadPreviousLevel", &LevelManager::LoadPreviousLevel);
}

}  // namespace game
