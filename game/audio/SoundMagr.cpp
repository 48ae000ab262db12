// SoundMagr: becoming the instance, staying across loads, and playing by index.
#include "game/audio/SoundMagr.h"

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "game/core/PlayerPrefKeys.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Preferences.h"

namespace game {

void SoundMagr::OnCreated() {
  instance = this;
  GetEngine().KeepAcrossLoads(&GetEntity());  // only a root entity can be kept; a child stays where it is
}

void SoundMagr::PlayerSound(int index) {
  if (index < 0 || static_cast<size_t>(index) >= sounds.size() || !SoundOn(GetEngine())) return;
  if (eng::AudioSource* source = sounds[static_cast<size_t>(index)].Get()) source->Play();
}

void SoundMagr::PlayOnInstance(int index) {
  if (SoundMagr* live = instance.Get()) live->PlayerSound(index);
}

bool SoundMagr::SoundOn(eng::Engine& engine) { return engine.Prefs().GetInt(PlayerPrefKeys::SoundStatus, 1) != 0; }

void SoundMagr::Register(eng::TypeRegistry& types) {
  types.AddComponentType<SoundMagr>("SoundMagr").Field("sounds", &SoundMagr::sounds).Operation("PlayerSound", &SoundMagr::PlayerSound);
}

}  // namespace game
