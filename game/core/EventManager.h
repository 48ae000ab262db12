// EventManager: the global events of the game, kept for the whole run. Every new engine starts
// them without listeners (see eng::AddClassStateReset).
#pragma once

#include <functional>

#include "game/core/Event.h"
#include "platform/math/Vec.h"

namespace game {

// A gem was collected: its world position and a completion callback.
class GemCollectEvent : public Event<eng::Vec3, std::function<void()>> {
 public:
  using Event::Event;
};
class OnWallEventInitiate : public Event<> {
 public:
  using Event::Event;
};
class OnFinish : public Event<> {
 public:
  using Event::Event;
};
class OnLevelComplete : public Event<> {
 public:
  using Event::Event;
};

class EventManager {
 public:
  static GemCollectEvent OnGemCollected;
  static ::game::OnWallEventInitiate OnWallEventInitiate;
  static ::game::OnFinish OnFinish;
  static ::game::OnLevelComplete OnLevelComplete;
  static Event<> OnLevelDataChange;

  // Drops every listener of the global events.
  static void ResetListeners();
};

}  // namespace game
