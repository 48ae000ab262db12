// The global events and their reset for each new engine.
#include "game/core/EventManager.h"

#include "platform/core/Engine.h"

namespace game {

// Defines the static event objects shared across the game and registers a reset that empties their
// listener lists, so listeners added under one engine do not carry over into the next.
GemCollectEvent EventManager::OnGemCollected{"EventManager.OnGemCollected", {"position"}};
::game::OnWallEventInitiate EventManager::OnWallEventInitiate{"EventManager.OnWallEventInitiate"};
::game::OnFinish EventManager::OnFinish{"EventManager.OnFinish"};
::game::OnLevelComplete EventManager::OnLevelComplete{"EventManager.OnLevelComplete"};
Event<> EventManager::OnLevelDataChange{"EventManager.OnLevelDataChange"};

void EventManager::ResetListeners() {
  OnGemCollected.RemoveAllListeners();
  OnWallEventInitiate.RemoveAllListeners();
  OnFinish.RemoveAllListeners();
  OnLevelComplete.RemoveAllListeners();
  OnLevelDataChange.RemoveAllListeners();
}

namespace {
// The comma operator runs the registration and then yields true, so the reset is registered during
// static initialization.
const bool kResetRegistered = (eng::AddClassStateReset(&EventManager::ResetListeners), true);
}

}  // namespace game
