// The device's vibration: SDL's haptic rumble on the desktop, the page's navigator.vibrate in the
// browser build. SDL stays inside this file.
#include <SDL.h>

#include <algorithm>
#include <memory>

#include "platform/services/Haptics.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(int, crowdrun_can_vibrate, (), {
  return (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') ? 1 : 0;
});
EM_JS(void, crowdrun_vibrate, (int ms), {
  try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on
#endif

namespace eng {

namespace {

#ifdef __EMSCRIPTEN__
class PageHaptics : public Haptics {
 public:
  bool Available() const override { return true; }
  void Vibrate(int milliseconds, float) override {
    if (milliseconds > 0) crowdrun_vibrate(milliseconds);
  }
};
#else
// Owns both the open device and one hold on SDL's haptic subsystem, and gives them back on
// destruction. Copying is off because a second owner would close the same device twice.
class RumbleHaptics : public Haptics {
 public:
  explicit RumbleHaptics(SDL_Haptic* device) : device_(device) {}
  ~RumbleHaptics() override {
    // The device goes first, while the subsystem that serves it is still running.
    SDL_HapticClose(device_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  RumbleHaptics(const RumbleHaptics&) = delete;
  RumbleHaptics& operator=(const RumbleHaptics&) = delete;

  bool Available() const override { return true; }
  void Vibrate(int milliseconds, float strength) override {
    // Written as a negated comparison so that a NaN strength is turned away too. A negative
    // duration must not reach the cast to Uint32, where it would wrap to a huge one.
    if (milliseconds <= 0 || !(strength > 0)) return;
    SDL_HapticRumblePlay(device_, std::min(strength, 1.0f), static_cast<Uint32>(milliseconds));
  }

 private:
  SDL_Haptic* device_;
};
#endif

}  // namespace

std::unique_ptr<Haptics> OpenDeviceHaptics() {
#ifdef __EMSCRIPTEN__
  if (crowdrun_can_vibrate()) return std::make_unique<PageHaptics>();
  return nullptr;
#else
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
  for (int i = 0; i < SDL_NumHaptics(); ++i) {
    SDL_Haptic* device = SDL_HapticOpen(i);
    if (!device) continue;
    // Rumble has to be initialised before it can be played. The first device that passes keeps the
    // subsystem running until its owner is destroyed.
    if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0)
      return std::make_unique<RumbleHaptics>(device);
    SDL_HapticClose(device);
  }
  // Balances the successful init above when no device was kept.
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  return nullptr;
#endif
}

}  // namespace eng
