// The process-wide trace hook of the event type.
#include "game/core/Event.h"

namespace game {

namespace {
EventTraceHook& Hook() {
  static EventTraceHook hook;
  return hook;
}
}  // namespace

void SetEventTraceHook(EventTraceHook hook) { Hook() = std::move(hook); }
const EventTraceHook& GetEventTraceHook() { return Hook(); }

}  // namespace game
