// Haptics: the short vibrations the game asks of the device. The engine starts with NoHaptics (a
// headless run, a test); the front-end sets the device's own when it has one (OpenDeviceHaptics).
#pragma once

#include <memory>

namespace eng {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // True where the device can vibrate.
  virtual bool Available() const = 0;
  // One vibration of `milliseconds` at `strength` (0 to 1); nothing where it is not available.
  virtual void Vibrate(int milliseconds, float strength) = 0;
};

// Where nothing can vibrate.
class NoHaptics : public Haptics {
 public:
  bool Available() const override { return false; }
  void Vibrate(int, float) override {}
};

// The device's vibration: in the browser build the page's vibration call (where the browser has
// one), on the desktop the first rumble device SDL finds (a game controller with a motor). Null
// where there is none; the engine then keeps NoHaptics.
std::unique_ptr<Haptics> OpenDeviceHaptics();

}  // namespace eng
