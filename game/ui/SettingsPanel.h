// The settings screen, opened from the main menu: sound on or off, stored under "SoundStatus"
// (1 on, 0 off; never set reads as on), which the sound facilities honour. Its toggle shows
// "开" (on) or "关" (off).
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

  // Bound to the sound toggle: switches sound off when it is on and on when it is off.
  void ToggleSound();
  // Shows the stored setting on the toggle.
  void Refresh();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnEnabled() override { Refresh(); }
};

}  // namespace game
