// The settings screen, opened from the main menu: sound on or off, stored under "SoundStatus"
// (1 on, 0 off; never set reads as on), which the sound facilities honour, and vibration on or off,
// stored under "VibrationStatus" (the same way), which the game's pulses honour. Each toggle shows
// "开" (on) or "关" (off); where the device cannot vibrate, the vibration toggle shows "不可用" (not
// available), greyed, and pressing it changes nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class SettingsPanel : public eng::Component {
 public:
  eng::Ref<eng::Label> soundText;    // the toggle's label
  eng::Ref<eng::Image> soundButton;  // the toggle, green when on and grey when off
  eng::Ref<eng::Label> vibrationText;
  eng::Ref<eng::Image> vibrationButton;

  // Bound to the sound toggle: switches sound off when it is on and on when it is off.
  void ToggleSound();
  // Bound to the vibration toggle: the same for vibration, where the device has it.
  void ToggleVibration();
  // Shows the stored setting on the toggle.
  void Refresh();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnEnabled() override { Refresh(); }
};

}  // namespace game
