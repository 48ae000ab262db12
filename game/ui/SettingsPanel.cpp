// The settings screen's sound toggle.
#include "game/ui/SettingsPanel.h"

#include "game/audio/SoundMagr.h"
#include "game/core/PlayerPrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Preferences.h"

namespace game {

void SettingsPanel::ToggleSound() {
  eng::Engine& engine = GetEngine();
  engine.Prefs().SetInt(PlayerPrefKeys::SoundStatus, SoundMagr::SoundOn(engine) ? 0 : 1);
  Refresh();
}

void SettingsPanel::Refresh() {
  const bool on = SoundMagr::SoundOn(GetEngine());
  if (eng::Label* label = soundText.Get()) label->text = on ? "开" : "关";
  if (eng::Image* image = soundButton.Get()) image->color = on ? eng::Color{0.18f, 0.75f, 0.35f, 1} : eng::Color{0.55f, 0.59f, 0.67f, 1};
}

void SettingsPanel::Register(eng::TypeRegistry& types) {
  types.AddComponentType<SettingsPanel>("SettingsPanel")
      .Field("soundText", &SettingsPanel::soundText)
      .Field("soundButton", &SettingsPanel::soundButton)
      .Operation("ToggleSound", &SettingsPanel::ToggleSound)
      .Operation("Refresh", &SettingsPanel::Refresh);
}

}  // namespace game
