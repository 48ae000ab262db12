// The settings screen's sound and vibration toggles.
#include "game/ui/SettingsPanel.h"

#include "game/audio/SoundMagr.h"
#include "game/core/PlayerPrefKeys.h"
#include "game/core/Vibration.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Preferences.h"

namespace game {

// Flips stored settings and redraws both toggles from them. Each toggle method writes the new
// value first and then calls Refresh, which reads everything back through SoundMagr and Vibration,
// so the screen keeps no copy of its own that could drift from the stored state. Refresh also runs
// when the screen is enabled.
void SettingsPanel::ToggleSound() {
  eng::Engine& engine = GetEngine();
  engine.Prefs().SetInt(PlayerPrefKeys::SoundStatus, SoundMagr::SoundOn(engine) ? 0 : 1);
  Refresh();
}

void SettingsPanel::ToggleVibration() {
  eng::Engine& engine = GetEngine();
  if (!Vibration::Available(engine)) return;
  Vibration::SetOn(engine, !Vibration::On(engine));
  Refresh();
}

void SettingsPanel::Refresh() {
  constexpr eng::Color kOn{0.18f, 0.75f, 0.35f, 1}, kOff{0.55f, 0.59f, 0.67f, 1}, kNone{0.78f, 0.8f, 0.84f, 1};
  eng::Engine& engine = GetEngine();
  const bool on = SoundMagr::SoundOn(engine);
  if (eng::Label* label = soundText.Get()) label->text = on ? "开" : "关";
  if (eng::Image* image = soundButton.Get()) image->color = on ? kOn : kOff;
  // Availability is folded into buzz, so a stored "on" never shows as on where vibration is
  // unavailable. The choices below test `can` first, which gives three looks: unavailable, on and
  // off.
  const bool can = Vibration::Available(engine), buzz = can && Vibration::On(engine);
  if (eng::Label* label = vibrationText.Get()) label->text = !can ? "不可用" : buzz ? "开" : "关";
  if (eng::Image* image = vibrationButton.Get()) image->color = !can ? kNone : buzz ? kOn : kOff;
}

void SettingsPanel::Register(eng::TypeRegistry& types) {
  types.AddComponentType<SettingsPanel>("SettingsPanel")
      .Field("soundText", &SettingsPanel::soundText)
      .Field("soundButton", &SettingsPanel::soundButton)
      .Field("vibrationText", &SettingsPanel::vibrationText)
      .Field("vibrationButton", &SettingsPanel::vibrationButton)
      .Operation("ToggleSound", &SettingsPanel::ToggleSound)
      .Operation("ToggleVibration", &SettingsPanel::ToggleVibration)
      .Operation("Refresh", &SettingsPanel::Refresh);
}

}  // namespace game
