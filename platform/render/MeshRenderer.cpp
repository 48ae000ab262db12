// Mesh renderers: the colour they draw in and the animator whose pose moves them.
#include "platform/render/MeshRenderer.h"

#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"

namespace eng {

// The draw colour is worked out afresh on each call, while the animator lookup is cached.
// PoseAnimator walks up the ancestors only when the module's generation differs from the stored
// one, which OnEnabled resets.
Color MeshRenderer::DrawColor() const {
  if (!material) return color;
  const Color& m = material->color;
  return {color.r * m.r, color.g * m.g, color.b * m.b, color.a * m.a};
}

const Animator* MeshRenderer::PoseAnimator() const {
  if (!animatorsFound_) {
    animators_ = GetEngine().FindModule<AnimatorModule>();
    // Set even when no module was found, so a null result is kept too.
    animatorsFound_ = true;
  }
  const AnimatorModule* animators = animators_;
  if (!animators) return nullptr;
  if (poseGeneration_ != animators->Generation()) {
    poseGeneration_ = animators->Generation();
    poseAnimator_ = nullptr;
    for (const Entity* e = &GetEntity(); e; e = e->Parent())
      if (Animator* a = e->Get<Animator>(); a && a->IsActiveAndEnabled()) {
        poseAnimator_ = a;
        break;
      }
  }
  Animator* a = poseAnimator_.Get();
  // Checked on cache hits as well.
  return a && a->IsActiveAndEnabled() ? a : nullptr;
}

void MeshRenderer::OnEnabled() { poseGeneration_ = 0; }

}  // namespace eng
