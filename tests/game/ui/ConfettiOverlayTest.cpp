// The confetti over the win screen's dim: each piece of a playing confetti effect is drawn on the
// canvas above the dim, where and as large as the scene draws it in the same frame and in its
// colour; other effects are not copied, and nothing shows once the play ends or the screen closes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "game/ui/ConfettiOverlay.h"
#include "platform/core/Engine.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// Compares two results of the same frame: the particle sprites the scene draws and the canvas
// items the overlay makes from them. SetUp places a camera, a stopped confetti effect and a canvas
// whose dim comes before the overlay's layer, so canvas item 0 is the dim and piece i is item i +
// 1. Frames and Seconds move the game forward, while Frame only builds the draw list for the
// moment reached, so both sides are read without time passing between them.
class ConfettiOverlayTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    Start();
    // The same size goes to the engine, BuildFrame and WorldToScreen; with different sizes the
    // positions compared would not match.
    engine->SetScreenSize(kScreen);
    eng::Entity* eye = engine->CreateEntity("Camera");
    // Off the origin and tilted by 25 degrees, so a placement that ignored the camera's position
    // or rotation would miss.
    eye->GetTransform().SetPosition({1, 6, -10});
    eye->GetTransform().SetRotation(eng::Quat::FromEuler({25, 0, 0}));
    camera = eye->AddComponent<eng::Camera>();
    camera->main = true;
    confetti = Effect("Confetti", eng::ParticleShape::Confetti, {1, 6, -4});

    eng::Entity* canvas = engine->CreateEntity("Canvas");
    canvas->AddComponent<eng::Canvas>();
    canvas->AddComponent<eng::RectArea>()->stretch = true;
    eng::Entity* dim = engine->CreateEntity("Dim", canvas);
    dim->AddComponent<eng::RectArea>()->stretch = true;
    dim->AddComponent<eng::Image>()->color = {0, 0, 0, 0.6f};
    // Created after the dim under the same canvas, which puts its pieces later in the draw list
    // and so on top.
    eng::Entity* layer = engine->CreateEntity("Confetti", canvas);
    layer->AddComponent<eng::RectArea>()->stretch = true;
    overlay = layer->AddComponent<game::ConfettiOverlay>();
  }
  eng::ParticleEffect* Effect(const std::string& name, eng::ParticleShape shape, Vec3 at) {
    eng::Entity* e = engine->CreateEntity(name);
    e->GetTransform().SetPosition(at);
    auto* effect = e->AddComponent<eng::ParticleEffect>();
    effect->playOnAwake = false;
    effect->shape = shape;
    effect->count = 40;
    // The 2 s play has to outlast the 81 frames that the drawing test steps in total.
    effect->duration = 2;
    effect->size = 0.2f;
    effect->speed = 4;
    effect->radius = 5;
    effect->colors = {{1, 0.8f, 0.2f, 1}, {0.3f, 0.7f, 1, 1}, {1, 0.35f, 0.5f, 1}};
    effect->Stop();  // it played on being added
    return effect;
  }
  eng::DrawList Frame() {
    eng::DrawList list;
    eng::BuildFrame(*engine, kScreen, list);
    return list;
  }
  static constexpr Vec2 kScreen{540, 960};
  eng::Camera* camera = nullptr;
  eng::ParticleEffect* confetti = nullptr;
  game::ConfettiOverlay* overlay = nullptr;
};

TEST_F(ConfettiOverlayTest, EachPieceIsDrawnOverTheDimWhereAndAsLargeAsTheSceneDrawsItThisFrame) {
  confetti->Play();
  // The steps add up, so the pieces are compared at frames 1, 31 and 81 of one play.
  for (int frames : {1, 30, 50}) {  // thrown up, then fluttering down
    Frames(frames);
    const eng::DrawList list = Frame();
    ASSERT_FALSE(list.particles.empty());
    // Must stop on a mismatch, because the loop reads canvas item i + 1 for each particle.
    ASSERT_EQ(list.canvas.size(), list.particles.size() + 1) << "the dim, then one picture per piece";
    EXPECT_EQ(overlay->Showing(), static_cast<int>(list.particles.size()));
    for (size_t i = 0; i < list.particles.size(); ++i) {
      const eng::ParticleSprite& sprite = list.particles[i];
      const eng::CanvasItem& piece = list.canvas[i + 1];
      const std::optional<Vec3> centre = camera->WorldToScreen(sprite.position, kScreen);
      // A point one sprite size along the camera's right axis: its distance on screen from the
      // centre is the full width the piece must have at that depth.
      const std::optional<Vec3> edge = camera->WorldToScreen(sprite.position + camera->GetTransform().Right() * sprite.size, kScreen);
      ASSERT_TRUE(centre && edge);
      // A canvas item is stored by its corner, so half its size is added to get the centre.
      const Vec2 drawn = piece.min + piece.size * 0.5f;
      EXPECT_NEAR(drawn.x, centre->x, 0.5f) << "piece " << i << " after " << frames;
      EXPECT_NEAR(drawn.y, centre->y, 0.5f) << "piece " << i << " after " << frames;
      EXPECT_NEAR(piece.size.x, std::abs(edge->x - centre->x), 0.5f) << "piece " << i;
      EXPECT_EQ(piece.sprite, "circle");
      EXPECT_EQ(piece.color, sprite.color) << "piece " << i;
    }
  }
}

TEST_F(ConfettiOverlayTest, OnlyConfettiIsCopiedAndNothingShowsOnceThePlayEndsOrTheScreenCloses) {
  eng::ParticleEffect* burst = Effect("Burst", eng::ParticleShape::Burst, {0, 1, 0});
  burst->Play();
  Frames(5);
  EXPECT_EQ(overlay->Showing(), 0) << "a burst stays in the scene";
  // The one item is the dim.
  EXPECT_EQ(Frame().canvas.size(), 1u);

  confetti->Play();
  Frames(5);
  EXPECT_GT(overlay->Showing(), 0);
  // The five frames already played put this wait past the end of the effect.
  Seconds(confetti->duration);
  EXPECT_FALSE(confetti->IsPlaying());
  EXPECT_EQ(overlay->Showing(), 0);
  EXPECT_EQ(Frame().canvas.size(), 1u) << "only the dim";

  confetti->Play();
  Frames(5);
  EXPECT_GT(overlay->Showing(), 0);
  // The confetti is still playing and no frame runs between off and on, so the 0 below must come
  // from the closing itself and not from a later update.
  overlay->GetEntity().SetActiveSelf(false);
  overlay->GetEntity().SetActiveSelf(true);
  EXPECT_EQ(overlay->Showing(), 0) << "closing the screen takes the pieces away at once";
  // Piece entities may remain under the layer, but each must be inactive.
  for (const auto& piece : overlay->GetEntity().Children()) EXPECT_FALSE(piece->ActiveSelf());
}

}  // namespace
