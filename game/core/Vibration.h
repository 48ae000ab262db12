// Vibration: the short pulses the game gives at the moments a player feels (a wall bursting, a
// group of soldiers smashed, the win and the lose screen), through the engine's Haptics. Nothing
// pulses where the device cannot vibrate, while the stored "VibrationStatus" is 0 (vibration off
// in the settings; never set reads as on), or within kGap seconds of the last pulse.
#pragma once

namespace eng {
class Engine;
}

namespace game {

enum class Buzz { WallBurst, SoldiersLost, Win, Lose };

struct Vibration {
  static constexpr double kGap = 0.3;

  static bool Available(eng::Engine& engine);
  static bool On(eng::Engine& engine);
  static void SetOn(eng::Engine& engine, bool on);
  // One pulse for the moment, as long and strong as it calls for (at most a fifth of a second).
  static void Pulse(eng::Engine& engine, Buzz moment);
};

}  // namespace game
