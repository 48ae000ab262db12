// Particle effects: plays, stop actions, the particles' placement and the registration.
#include "platform/particles/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Random.h"

namespace eng {

namespace {
// A small integer hash (for per-particle values from the play's seed).
uint32_t Mix(uint32_t x) {
  // Both multipliers are odd and each xor-shift can be undone, so different inputs give different
  // outputs. Zero maps to zero.
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
// A float holds 24 significant bits, so the low eight are dropped; the largest input gives
// 16777215 / 16777216, still below 1.
float Unit(uint32_t bits) { return static_cast<float>(bits >> 8) / static_cast<float>(1u << 24); }  // [0, 1)
}  // namespace

void ParticleEffect::Play() {
  if (!IsActiveAndEnabled()) return;
  playing_ = true;
  elapsed_ = 0;
  // A negative `seed` wraps to a large unsigned value and still counts as fixed.
  seed_ = seed != 0 ? static_cast<uint32_t>(seed) : static_cast<uint32_t>(GetEngine().Rng().Range(0, 1 << 30));
}

void ParticleEffect::Stop() {
  playing_ = false;
  elapsed_ = 0;
}

void ParticleEffect::OnEnabled() {
  if (playOnAwake) Play();
}

// Enabling again cannot resume the old play; it starts afresh or, without playOnAwake, stays
// stopped.
void ParticleEffect::OnDisabled() { Stop(); }

void ParticleEffect::Advance(float dt) {
  if (!playing_ || !std::isfinite(dt) || dt < 0) return;
  // A duration that is unusable becomes 0, which ends the play on the next call, even with `loop`
  // set, and keeps fmod from dividing by zero.
  const float length = std::isfinite(duration) && duration > 0 ? duration : 0;
  elapsed_ += dt;
  if (elapsed_ < length) return;
  if (loop && length > 0) {
    // Keeps the overshoot, however many loops one step spans: length 1 and elapsed 3.2 go on from
    // 0.2. The seed stays, so each loop repeats the same scatter.
    elapsed_ = std::fmod(elapsed_, length);
    return;
  }
  // The play is over before the action runs, so a disable hook that calls Stop again changes
  // nothing.
  Stop();
  switch (stopAction) {
    case ParticleStopAction::None:
      break;
    case ParticleStopAction::Disable:
      GetEntity().SetActiveSelf(false);
      break;
    case ParticleStopAction::Destroy:
      GetEngine().Destroy(&GetEntity());
      break;
  }
}

ParticleEffect::ParticleState ParticleEffect::Particle(int i) const {
  if (!playing_ || i < 0 || i >= count) return {};
  const float length = duration > 0 ? duration : 1;
  const float t = std::clamp(elapsed_ / length, 0.0f, 1.0f);
  // The index is hashed before it meets the seed, so neighbouring particles scatter unrelated; h +
  // 1, h + 2 and so on feed further draws.
  const uint32_t h = Mix(seed_ ^ Mix(static_cast<uint32_t>(i) + 0x9e3779b9U));
  const Color tint = colors.empty() ? color : colors[static_cast<size_t>(i) % colors.size()];
  constexpr float kTurn = 6.2831853f;
  switch (shape) {
    case ParticleShape::Burst:
      break;
    case ParticleShape::Swirl: {
      // Each particle at its own point of the cycle, so the ring is always full.
      const float life = std::fmod(t + Unit(h), 1.0f);
      // Circling with its own cycle: the angle starts again only where the particle is out of sight.
      const float angle = Unit(Mix(h + 1)) * kTurn + speed * length * life;
      const float r = radius * (1 - 0.5f * life) * (0.85f + 0.3f * Unit(Mix(h + 2)));
      const Vec3 local{r * std::cos(angle), r * std::sin(angle), 0};
      // The size is zero at both ends of `life`, hiding the jump from half the radius back to the
      // full one.
      return {GetTransform().Rotation() * local, size * std::sin(3.14159265f * life), tint};
    }
    case ParticleShape::Confetti: {
      const float seconds = t * length;
      const float x0 = (Unit(h) - 0.5f) * radius;
      const float z0 = (Unit(Mix(h + 1)) - 0.5f) * radius * 0.3f;
      const float up = speed * (0.4f + 0.6f * Unit(Mix(h + 2)));
      const float side = speed * 0.25f * (Unit(Mix(h + 3)) - 0.5f);
      constexpr float kGravity = 4.0f, kDrag = 0.6f;
      // Thrown up, slowed by the air to a flutter that falls at a steady pace.
      const float rise = up * (1 - std::exp(-seconds / kDrag)) * kDrag;
      // Fall under linear drag, with kDrag as a time constant in seconds: the pace tends to 4 *
      // 0.6 = 2.4 units a second.
      const float fall = kGravity * kDrag * (seconds - kDrag * (1 - std::exp(-seconds / kDrag)));
      const float flutter = 0.25f * std::sin(seconds * (5 + 4 * Unit(Mix(h + 4))) + Unit(Mix(h + 5)) * kTurn);
      const Vec3 local{x0 + side * seconds + flutter, rise - fall, z0};
      // Full size until t = 0.8, then linear: 0.5 at t = 0.9.
      const float shrink = std::clamp((1 - t) * 5, 0.0f, 1.0f);
      return {GetTransform().Rotation() * local, size * shrink, tint};
    }
  }
  // A direction on the upper half sphere and a speed between half and all of `speed`.
  const float yaw = Unit(h) * kTurn;
  const float up = 0.2f + 0.8f * Unit(Mix(h + 1));
  // Completes a unit vector: up 0.6 gives flat 0.8. The max guards the root against rounding below
  // zero.
  const float flat = std::sqrt(std::max(0.0f, 1 - up * up));
  const float v = speed * (0.5f + 0.5f * Unit(Mix(h + 2)));
  const Vec3 direction{std::cos(yaw) * flat, up, std::sin(yaw) * flat};
  // Out fast, slowing down: distance eases out over the play.
  const float travel = v * length * (1 - (1 - t) * (1 - t)) * 0.5f;
  // Travel starts at speed v and ends at rest after v * length / 2: with v 2 and length 1, 0.75 at
  // half time and 1 at the end. The entity's rotation is left out, so up is the world's.
  return {direction * travel, size * (1 - t), tint};
}

void ParticleModule::RegisterTypes(TypeRegistry& types) {
  // The numbers must match the enumerators' order in the header.
  types.AddEnumType<ParticleStopAction>("ParticleStopAction", {{"None", 0}, {"Disable", 1}, {"Destroy", 2}});
  types.AddEnumType<ParticleShape>("ParticleShape", {{"Burst", 0}, {"Swirl", 1}, {"Confetti", 2}});
  types.AddComponentType<ParticleEffect>("ParticleEffect")
      .Field("duration", &ParticleEffect::duration)
      .Field("loop", &ParticleEffect::loop)
      .Field("playOnAwake", &ParticleEffect::playOnAwake)
      .Field("stopAction", &ParticleEffect::stopAction)
      .Field("count", &ParticleEffect::count)
      .Field("size", &ParticleEffect::size)
      .Field("speed", &ParticleEffect::speed)
      .Field("color", &ParticleEffect::color)
      .Field("shape", &ParticleEffect::shape)
      .Field("radius", &ParticleEffect::radius)
      .Field("colors", &ParticleEffect::colors)
      .Field("seed", &ParticleEffect::seed)
      .Field("overInterface", &ParticleEffect::overInterface)
      .Runtime([](const ParticleEffect& p) {
        return nlohmann::ordered_json{{"playing", p.IsPlaying()}, {"elapsed", std::round(static_cast<double>(p.Elapsed()) * 1e4) / 1e4}};
      })
      .Operation("Play", &ParticleEffect::Play)
      .Operation("Stop", &ParticleEffect::Stop);
}

void ParticleModule::AnimationStage(Engine& engine, float dt) {
  // Advance may deactivate or destroy an entity while this loop is running.
  for (ParticleEffect* effect : engine.Live<ParticleEffect>()) effect->Advance(dt);
}

}  // namespace eng
