// Mesh renderers join the render module's list while they are live.
#include "platform/render/MeshRenderer.h"

#include "platform/core/Engine.h"
#include "platform/render/RenderModule.h"

namespace eng {

Color MeshRenderer::DrawColor() const {
  if (!material) return color;
  const Color& m = material->color;
  return {color.r * m.r, color.g * m.g, color.b * m.b, color.a * m.a};
}

void MeshRenderer::OnEnabled() {
  if (auto* module = GetEngine().FindModule<RenderModule>()) module->Add(*this);
}

void MeshRenderer::OnDisabled() {
  if (auto* module = GetEngine().FindModule<RenderModule>()) module->Remove(*this);
}

}  // namespace eng
