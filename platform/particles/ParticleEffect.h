// Particle effects: small coloured particles around an entity, simulated in time (headless as
// well as in the window): a burst, a swirl round a ring or confetti falling; duration, loop, play
// on awake, and a stop action applied when a play that does not loop ends. The module advances the live effects in the
// animation stage; the drawing reads each particle's place from Particle().
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Module.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace eng {

class Engine;
class TypeRegistry;

// What happens to the effect's entity when a play that does not loop ends: nothing, the entity
// is deactivated (so a pool can take it back), or the entity is destroyed.
enum class ParticleStopAction { None, Disable, Destroy };

// How the particles move:
// - Burst: out from the entity over the upper half sphere, slowing down, shrinking to nothing at
//   the end of the play.
// - Swirl: round a ring of `radius` in the entity's own x-y plane (a portal's), each particle
//   circling `speed` radians a second while it drifts from the ring halfway to its centre and
//   back out of sight, at its own point of a cycle as long as the play (loop it to keep it going).
// - Confetti: thrown up at up to `speed` from a band `radius` wide along the entity's x axis, then
//   falling and fluttering; they shrink away over the last fifth of the play.
enum class ParticleShape { Burst, Swirl, Confetti };

class ParticleEffect : public Component {
 public:
  float duration = 1;  // seconds of one play (> 0)
  bool loop = false;   // a looping play starts again at its end and never ends by itself
  bool playOnAwake = true;  // play each time the effect becomes enabled
  ParticleStopAction stopAction = ParticleStopAction::None;
  // The look of the burst: `count` particles of `size` world units leaving the entity at up to
  // `speed` units per second, in `color`, shrinking to nothing at the end of the play.
  int count = 16;
  float size = 0.15f;
  float speed = 3;
  Color color{1, 0.8f, 0.2f, 1};
  ParticleShape shape = ParticleShape::Burst;
  float radius = 1;  // Swirl: the ring's radius; Confetti: the width of the band they start from
  // When not empty, particle i takes colours[i % size] instead of `color`.
  std::vector<Color> colors;
  // Not 0: every play scatters its particles by this seed and draws nothing from the engine's
  // random generator (an effect on every new character leaves the game's draws as they were).
  int seed = 0;
  // Drawn over the interface, where a canvas's ParticleOverlay stands among its items (confetti
  // over the win screen's dim), instead of in the scene; in the scene while no such marker is live.
  bool overInterface = false;

  // Starts a play from its beginning (again, if it is playing), with a new seed taken from the
  // engine's random generator (or `seed`). Nothing plays while the effect is not active and enabled.
  void Play();
  // Ends the play at once; the stop action is not applied.
  void Stop();
  bool IsPlaying() const { return playing_; }
  // Seconds into the current loop of the play (0 when not playing).
  float Elapsed() const { return elapsed_; }

  // Particle `i` (0..count-1) of the current play: its offset from the entity's world position (in
  // world axes), its size and its colour now. Deterministic from the play's seed and the elapsed
  // time.
  struct ParticleState {
    Vec3 offset;
    float size = 0;
    Color color;
  };
  ParticleState Particle(int i) const;

  // Advances the play by `dt` seconds, applying the stop action when it ends.
  void Advance(float dt);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  bool playing_ = false;
  float elapsed_ = 0;
  uint32_t seed_ = 0;
};

class ParticleModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
  void AnimationStage(Engine& engine, float dt) override;
};

}  // namespace eng
