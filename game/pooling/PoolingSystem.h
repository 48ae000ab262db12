// PoolingSystem: the manager that keeps ready-made copies of templates (effects, the flying gem
// image) under its own entity and hands them out by identifier, growing an entry when every copy
// is in use and it may grow, and takes them back; it also keeps a set of audio sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "game/pooling/SourceObjects.h"
#include "platform/core/Sequence.h"
#include "platform/math/Vec.h"

namespace eng {
class AudioSource;
class TypeRegistry;
}  // namespace eng

namespace game {

class PoolingSystem : public Singleton<PoolingSystem> {
 public:
  std::vector<::game::SourceObjects> SourceObjects;  // the entries, in lookup order
  std::vector<eng::Ref<eng::AudioSource>> pooledAudioSources;
  int32_t DefaultCount = 10;  // copies per entry whose MinNumberOfObject is 0

  // A free copy of the first entry with this identifier that has one (or may grow), activated;
  // nullptr when there is none. A copy is free while it is not active in the hierarchy.
  eng::Entity* InstantiateAPS(const std::string& Id);
  eng::Entity* InstantiateAPS(const std::string& iD, eng::Vec3 position);
  eng::Entity* InstantiateAPS(const std::string& iD, eng::Vec3 position, eng::Quat rotation);
  // The same for the entry whose template is this very template (no Initilize, no PoolObject).
  eng::Entity* InstantiateAPS(const eng::Template* sourceTemplate);
  eng::Entity* InstantiateAPS(const eng::Template* sourceTemplate, eng::Vec3 position);

  // A pooled audio source that is not playing; a new one when all are playing.
  eng::AudioSource* GetAudioSource();

  // Gives a copy back at once: its tweens end, it moves to the pool's position and rotation, gets
  // its recorded scale, goes under the pool, is told Dispose and is deactivated. Nothing, or a
  // destroyed copy, is ignored.
  void DestroyAPS(eng::Entity* clone);
  // Gives a copy back after waitTime seconds (a timed sequence of the pool).
  void DestroyAPS(eng::Entity* clone, float waitTime);
  eng::Sequence DestroyAPSCo(eng::Ref<eng::Entity> clone, float waitTime);

  void InitilizePool();
  void InitilizeObjects();
  void InitilizeAudioSources();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;

 private:
  template <class Match>
  eng::Entity* HandOut(Match&& match, bool byIdentifier);
  eng::Entity* MakeCopy(::game::SourceObjects& entry, bool active);
  eng::AudioSource* MakeAudioSource(eng::Entity& holder);
  const eng::Vec3* MadeScaleOf(const eng::Entity& clone) const;
  void InstantiateById(std::string Id) { InstantiateAPS(Id); }  // the operation called by name
};

}  // namespace game
