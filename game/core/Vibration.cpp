// The game's vibration pulses and their setting.
#include "game/core/Vibration.h"

#include "game/core/PlayerPrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/services/Haptics.h"
#include "platform/services/Preferences.h"

namespace game {

namespace {
// The time of the last pulse (forgotten when an engine is made).
double lastPulse = -1;
// At -1 the gap test in Pulse is skipped, so a time left from an earlier engine cannot hold back
// the first pulse of a new one.
const bool kLastPulseReset = (eng::AddClassStateReset([] { lastPulse = -1; }), true);

struct Feel {
  int milliseconds;
  float strength;
};
Feel FeelOf(Buzz moment) {
  switch (moment) {
    case Buzz::WallBurst:
      return {40, 0.5f};
    case Buzz::SoldiersLost:
      return {30, 0.4f};
    case Buzz::Win:
      return {120, 0.6f};
    case Buzz::Lose:
      return {200, 0.8f};
  }
  // Reached only by a value outside the four named moments.
  return {0, 0};
}
}  // namespace

bool Vibration::Available(eng::Engine& engine) { return engine.Vibration().Available(); }

bool Vibration::On(eng::Engine& engine) { return engine.Prefs().GetInt(PlayerPrefKeys::VibrationStatus, 1) != 0; }

void Vibration::SetOn(eng::Engine& engine, bool on) { engine.Prefs().SetInt(PlayerPrefKeys::VibrationStatus, on ? 1 : 0); }

void Vibration::Pulse(eng::Engine& engine, Buzz moment) {
  if (!Available(engine) || !On(engine)) return;
  const double now = engine.Time();
  // After a pulse at 10.0 s, a request at 10.2 is dropped and one at 10.4 passes. A clock reading
  // below lastPulse also passes. Dropped requests leave lastPulse alone, so they do not extend the
  // gap.
  if (lastPulse >= 0 && now >= lastPulse && now - lastPulse < kGap) return;
  lastPulse = now;
  const Feel feel = FeelOf(moment);
  engine.Vibration().Vibrate(feel.milliseconds, feel.strength);
}

}  // namespace game
