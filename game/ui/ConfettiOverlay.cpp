// The confetti over the win screen's dim: the playing confetti's pieces as canvas pictures.
#include "game/ui/ConfettiOverlay.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace game {

// Projects the pieces of playing confetti effects from the 3D scene through the main camera to the
// screen, then into this entity's rectangle, where child pictures stand in for them. OnFrame does
// this afresh and takes the children from Piece by index, starting at 0, so a child is not tied to
// one particle. The pool grows on demand; children beyond the number used are deactivated, and
// disabling the component hides them all.
eng::Entity* ConfettiOverlay::Piece(size_t index) {
  while (pieces_.size() <= index) {
    eng::Entity* e = GetEngine().CreateEntity("Piece" + std::to_string(pieces_.size()), &GetEntity());
    e->AddComponent<eng::RectArea>();
    auto* image = e->AddComponent<eng::Image>();
    // Set only when the child is made, so a later change of `sprite` reaches only pieces made
    // after it.
    image->sprite = sprite;
    image->raycastTarget = false;
    pieces_.emplace_back(e);
  }
  return pieces_[index].Get();
}

void ConfettiOverlay::OnFrame() {
  eng::Engine& engine = GetEngine();
  const eng::RectArea* area = GetEntity().Get<eng::RectArea>();
  const eng::Camera* camera = eng::Camera::Main(engine);
  const eng::Vec2 screen = engine.ScreenSize();
  size_t used = 0;
  // If this fails, `used` stays 0 and the last loop hides the whole pool.
  if (area && camera && screen.x > 0 && screen.y > 0) {
    const eng::Vec3 right = camera->GetTransform().Right();
    for (const eng::ParticleEffect* effect : engine.Live<eng::ParticleEffect>()) {
      if (!effect->IsPlaying() || effect->shape != eng::ParticleShape::Confetti) continue;
      // Where the pieces will be drawn this frame: the effects advance after this step.
      const float elapsed = effect->Elapsed() + engine.DeltaTime();
      const eng::Vec3 origin = effect->GetTransform().Position();
      for (int i = 0; i < effect->count; ++i) {
        const eng::ParticleEffect::ParticleState p = effect->ParticleAt(i, elapsed);
        if (!(p.size > 0)) continue;
        const eng::Vec3 world = origin + p.offset;
        const std::optional<eng::Vec3> centre = camera->WorldToScreen(world, screen);
        const std::optional<eng::Vec3> edge = camera->WorldToScreen(world + right * p.size, screen);
        if (!centre || !edge) continue;
        const std::optional<eng::Vec2> at = area->ScreenToLocalPoint({centre->x, centre->y}, screen);
        const std::optional<eng::Vec2> side = area->ScreenToLocalPoint({edge->x, edge->y}, screen);
        if (!at || !side) continue;
        // The length on the canvas of p.size world units along the camera's right: points (100,
        // 50) and (103, 54) give a 5 by 5 picture.
        const float across = std::hypot(side->x - at->x, side->y - at->y);
        // The index advances before the null check, so a missing child costs one piece and the
        // next particle gets the next slot.
        eng::Entity* piece = Piece(used++);
        if (!piece) continue;
        piece->GetTransform().SetLocalPosition({at->x, at->y, 0});
        if (auto* rect = piece->Get<eng::RectArea>()) rect->size = {across, across};
        if (auto* image = piece->Get<eng::Image>()) image->color = p.color;
        piece->SetActiveSelf(true);
      }
    }
  }
  for (size_t i = used; i < pieces_.size(); ++i)
    if (eng::Entity* piece = pieces_[i].Get()) piece->SetActiveSelf(false);
  showing_ = static_cast<int>(used);
}

void ConfettiOverlay::OnDisabled() {
  for (const eng::Ref<eng::Entity>& piece : pieces_)
    if (eng::Entity* e = piece.Get()) e->SetActiveSelf(false);
  showing_ = 0;
}

void ConfettiOverlay::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ConfettiOverlay>("ConfettiOverlay").Field("sprite", &ConfettiOverlay::sprite);
}

}  // namespace game
