// Particle effects in simulated time: a play lasts its duration, a looping one until stopped;
// when a play that does not loop ends its stop action leaves the entity, deactivates it or
// destroys it; play on awake; the burst is the same for the same seed and grows then shrinks; the
// swirl stays on its ring in the entity's plane and keeps it full; confetti rises then falls; the
// colours per particle; an effect with its own seed leaves the game's generator alone.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/services/Random.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::FramesIn;

class ParticleEffectTest : public testing_support::EngineTest {
 protected:
  void SetUp() override { Start(); }
  eng::ParticleEffect* Effect(float duration, bool loop, eng::ParticleStopAction action, bool playOnAwake = false) {
    eng::Entity* e = engine->CreateEntity("Effect");
    e->SetActiveSelf(false);
    auto* p = e->AddComponent<eng::ParticleEffect>();
    p->duration = duration;
    p->loop = loop;
    p->stopAction = action;
    p->playOnAwake = playOnAwake;
    e->SetActiveSelf(true);
    return p;
  }
};

TEST_F(ParticleEffectTest, APlayEndsAfterItsDurationAndAppliesTheStopAction) {
  using A = eng::ParticleStopAction;
  struct Case {
    A action;
    bool activeAfter;
    bool existsAfter;
  };
  for (const Case& c : {Case{A::None, true, true}, Case{A::Disable, false, true}, Case{A::Destroy, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.action));
    eng::ParticleEffect* p = Effect(0.5f, false, c.action);
    const eng::Ref<eng::Entity> entity(&p->GetEntity());
    EXPECT_FALSE(p->IsPlaying());
    p->Play();
    EXPECT_TRUE(p->IsPlaying());
    Frames(FramesIn(0.5) - 1);
    EXPECT_TRUE(p->IsPlaying());
    Frames(2);
    ASSERT_EQ(static_cast<bool>(entity), c.existsAfter);
    if (entity) {
      EXPECT_FALSE(p->IsPlaying());
      EXPECT_EQ(entity->ActiveInHierarchy(), c.activeAfter);
    }
  }
}

TEST_F(ParticleEffectTest, ALoopingPlayNeverEndsByItselfAndStopAppliesNoStopAction) {
  eng::ParticleEffect* p = Effect(0.5f, true, eng::ParticleStopAction::Destroy);
  const eng::Ref<eng::Entity> entity(&p->GetEntity());
  p->Play();
  Frames(FramesIn(3.2));
  ASSERT_TRUE(entity);
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_LT(p->Elapsed(), 0.5f);
  p->Stop();
  Frames(2);
  ASSERT_TRUE(entity);
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_TRUE(entity->ActiveInHierarchy());
}

TEST_F(ParticleEffectTest, PlayOnAwakePlaysEachTimeTheEffectIsEnabledAndDisablingStopsIt) {
  eng::ParticleEffect* p = Effect(1, false, eng::ParticleStopAction::Disable, true);
  EXPECT_TRUE(p->IsPlaying());
  Frames(FramesIn(1.0) + 1);
  EXPECT_FALSE(p->GetEntity().ActiveInHierarchy());  // a pooled effect goes back to its pool
  p->GetEntity().SetActiveSelf(true);
  EXPECT_TRUE(p->IsPlaying());
  p->SetEnabled(false);
  EXPECT_FALSE(p->IsPlaying());
  p->Play();  // not active and enabled: nothing plays
  EXPECT_FALSE(p->IsPlaying());
}

TEST_F(ParticleEffectTest, TheBurstSpreadsOutThenShrinksAndIsTheSameForTheSameSeed) {
  auto burst = [&](uint64_t seed) {
    engine->Rng().Seed(seed);
    eng::ParticleEffect* p = Effect(1, false, eng::ParticleStopAction::None);
    p->Play();
    Frames(FramesIn(0.5));
    std::vector<float> values;
    for (int i = 0; i < p->count; ++i) {
      const auto s = p->Particle(i);
      EXPECT_GT(s.offset.y, 0);  // the burst goes up and out
      EXPECT_GT(s.size, 0);
      EXPECT_LT(s.size, p->size);
      values.insert(values.end(), {s.offset.x, s.offset.y, s.offset.z, s.size});
    }
    EXPECT_EQ(p->Particle(p->count).size, 0);  // out of range: nothing
    engine->Destroy(&p->GetEntity());
    return values;
  };
  EXPECT_EQ(burst(7), burst(7));
  EXPECT_NE(burst(7), burst(8));
}

// A swirl circles in its entity's own x-y plane (here turned to face along x), within its ring
// and at most halfway in, and as a loop goes round, the wrap included, most of its particles show.
TEST_F(ParticleEffectTest, TheSwirlStaysOnItsRingInTheEntitysPlaneAndKeepsItFull) {
  eng::ParticleEffect* p = Effect(1.6f, true, eng::ParticleStopAction::None);
  p->shape = eng::ParticleShape::Swirl;
  p->count = 40;
  p->radius = 0.8f;
  p->size = 0.2f;
  p->GetTransform().SetRotation(eng::Quat::FromEuler({0, 90, 0}));
  p->Play();
  for (int step = 0; step < 60; ++step) {
    Frames(3);  // 3 s in all: the loop wraps at 1.6 s
    int shown = 0;
    for (int i = 0; i < p->count; ++i) {
      const auto s = p->Particle(i);
      EXPECT_NEAR(s.offset.x, 0, 1e-4f) << "out of the ring's plane";
      const float r = std::hypot(s.offset.y, s.offset.z);
      EXPECT_LE(r, p->radius * 1.15f + 1e-4f);
      EXPECT_GE(r, p->radius * 0.5f * 0.85f - 1e-4f);
      shown += s.size > 0.3f * p->size;
    }
    EXPECT_GT(shown, p->count / 2) << "at frame " << step * 3;
  }
}

// Confetti is thrown up from a band across the entity's x axis, then falls below where it began,
// and shrinks away only at the end of the play.
TEST_F(ParticleEffectTest, ConfettiRisesFromItsBandThenFallsAndShrinksAwayAtTheEnd) {
  eng::ParticleEffect* p = Effect(4.5f, false, eng::ParticleStopAction::None);
  p->shape = eng::ParticleShape::Confetti;
  p->count = 60;
  p->radius = 7;
  p->speed = 5;
  p->size = 0.1f;
  p->Play();
  auto meanHeight = [&] {
    float sum = 0;
    for (int i = 0; i < p->count; ++i) sum += p->Particle(i).offset.y;
    return sum / static_cast<float>(p->count);
  };
  Frames(2);
  float left = 0, right = 0;
  for (int i = 0; i < p->count; ++i) {
    left = std::min(left, p->Particle(i).offset.x);
    right = std::max(right, p->Particle(i).offset.x);
    EXPECT_EQ(p->Particle(i).size, p->size) << "full size while it flies";
  }
  EXPECT_LT(left, -2.5f);
  EXPECT_GT(right, 2.5f);
  Frames(FramesIn(0.5));
  const float risen = meanHeight();
  EXPECT_GT(risen, 0.5f);
  Frames(FramesIn(3.3));  // 3.8 s in
  EXPECT_LT(meanHeight(), 0) << "fallen below where it began";
  EXPECT_GT(p->Particle(0).size, 0);
  EXPECT_LT(p->Particle(0).size, p->size);
}

// Particle i takes colours[i % n]; without a list every particle has the effect's colour.
TEST_F(ParticleEffectTest, EachParticleTakesItsColourFromTheListInTurn) {
  for (eng::ParticleShape shape : {eng::ParticleShape::Burst, eng::ParticleShape::Swirl, eng::ParticleShape::Confetti}) {
    SCOPED_TRACE(static_cast<int>(shape));
    eng::ParticleEffect* p = Effect(1, true, eng::ParticleStopAction::None);
    p->shape = shape;
    p->count = 7;
    p->color = {0.1f, 0.2f, 0.3f, 1};
    p->Play();
    Frames(1);
    for (int i = 0; i < p->count; ++i) EXPECT_EQ(p->Particle(i).color, p->color);
    const std::vector<eng::Color> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    p->colors = colours;
    for (int i = 0; i < p->count; ++i) EXPECT_EQ(p->Particle(i).color, colours[static_cast<size_t>(i) % 3]);
  }
}

TEST_F(ParticleEffectTest, AnEffectWithItsOwnSeedDrawsNothingFromTheGamesGeneratorAndRepeatsItsBurst) {
  auto play = [&](int seed) {
    engine->Rng().Seed(3);
    eng::ParticleEffect* p = Effect(1, false, eng::ParticleStopAction::None);
    p->seed = seed;
    p->Play();
    Frames(FramesIn(0.3));
    const eng::Vec3 first = p->Particle(0).offset;
    engine->Destroy(&p->GetEntity());
    return std::make_pair(engine->Rng().Range(0, 1 << 30), first);
  };
  engine->Rng().Seed(3);
  const int untouched = engine->Rng().Range(0, 1 << 30);
  const auto a = play(11), b = play(11);
  EXPECT_EQ(a.first, untouched) << "the game's next draw is as it was";
  EXPECT_TRUE(eng::ApproxEqual(a.second, b.second, 1e-6f));
  EXPECT_NE(play(0).first, untouched) << "without a seed a play draws one";
}

}  // namespace
