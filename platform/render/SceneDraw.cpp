// Turning the 3D scene into mesh instances for instanced drawing: each live renderer's model
// matrix in its animator's pose and its colour, opaque ones into batches by drawOrder and mesh,
// see-through ones sorted far to near; playing particle effects as camera-facing sprites; and the
// camera's view and projection.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Pose.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

namespace {

// The batch for (drawOrder, mesh, mirrored, castsShadow), kept sorted by drawOrder then mesh.
// Batches that emptied stay in the list (with no instances) so a steady frame reuses their storage.
MeshBatch& BatchFor(std::vector<MeshBatch>& batches, int drawOrder, Primitive mesh, bool mirrored, bool castsShadow) {
  auto before = [](const MeshBatch& b, int order, Primitive m, bool mir, bool casts) {
    if (b.drawOrder != order) return b.drawOrder < order;
    if (b.mesh != m) return static_cast<int>(b.mesh) < static_cast<int>(m);
    if (b.mirrored != mir) return !b.mirrored && mir;
    return b.castsShadow && !casts;
  };
  auto it = std::lower_bound(batches.begin(), batches.end(), 0,
                             [&](const MeshBatch& b, int) { return before(b, drawOrder, mesh, mirrored, castsShadow); });
  if (it != batches.end() && it->drawOrder == drawOrder && it->mesh == mesh && it->mirrored == mirrored &&
      it->castsShadow == castsShadow)
    return *it;
  MeshBatch batch;
  batch.drawOrder = drawOrder;
  batch.mesh = mesh;
  batch.mirrored = mirrored;
  batch.castsShadow = castsShadow;
  return *batches.insert(it, std::move(batch));
}

// A blob shadow's radius per unit of the renderer's scale across (x and z): about a figure's
// shoulders, or the round of any other shape.
constexpr float kBlobRadius = 0.34f;

}  // namespace

Mat4 ViewToClip(const Camera& camera, Vec2 screenSize) {
  const Vec2 half = camera.HalfExtent(screenSize);
  const float n = camera.nearClip, f = camera.farClip;
  const float range = f - n != 0 ? f - n : 1;
  Mat4 p;  // all zero
  p.At(0, 0) = half.x != 0 ? 1 / half.x : 1;
  p.At(1, 1) = half.y != 0 ? 1 / half.y : 1;
  if (camera.orthographic) {
    p.At(2, 2) = 2 / range;
    p.At(2, 3) = -(f + n) / range;
    p.At(3, 3) = 1;
  } else {
    p.At(2, 2) = (f + n) / range;
    p.At(2, 3) = -2 * f * n / range;
    p.At(3, 2) = 1;  // w is the depth along the forward axis
  }
  return p;
}

void BuildSceneDraw(Engine& engine, Vec2 screenSize, DrawList& out) {
  Camera* camera = Camera::Main(engine);
  if (!camera || screenSize.x <= 0 || screenSize.y <= 0) return;
  out.clear = camera->background;
  SceneView& view = out.view;
  const Transform& ct = camera->GetTransform();
  view.visible = true;
  view.worldToView = camera->WorldToView();
  view.viewToClip = ViewToClip(*camera, screenSize);
  view.worldToClip = view.viewToClip * view.worldToView;
  view.eye = ct.Position();
  view.forward = ct.Forward();
  view.right = ct.Rotation().Rotate(Vec3::Right());
  view.up = ct.Rotation().Rotate(Vec3::Up());
  view.nearClip = camera->nearClip;
  view.farClip = camera->farClip;
  view.orthographic = camera->orthographic;

  for (const MeshRenderer* r : engine.Live<MeshRenderer>()) {
    const Color color = r->DrawColor();
    if (color.a <= 0) continue;
    const Vec3 scale = r->GetTransform().LossyScale();
    const Placement placed = PosedPlacement(*r);
    const bool mirrored = scale.x * scale.y * scale.z < 0;
    const MeshInstance instance{Mat4::TRS(placed.position, placed.rotation, scale), color, placed.limbs};
    if (color.a < 1) {
      const float depth = Dot(placed.position - view.eye, view.forward);
      out.translucent.push_back({r->mesh, r->drawOrder, mirrored, depth, instance});
    } else {
      BatchFor(out.opaque, r->drawOrder, r->mesh, mirrored, r->shadow == ShadowCast::Map).instances.push_back(instance);
    }
    if (r->shadow == ShadowCast::Blob) {
      const float across = std::max(std::fabs(scale.x), std::fabs(scale.z));
      out.blobShadows.push_back({placed.position, kBlobRadius * across, color.a});
    }
  }
  // Few see-through things, nearly in order from the last frame: an insertion sort, stable and
  // without the buffer std::stable_sort would allocate.
  auto before = [](const TranslucentInstance& a, const TranslucentInstance& b) {
    if (a.drawOrder != b.drawOrder) return a.drawOrder < b.drawOrder;
    return a.depth > b.depth;
  };
  for (size_t i = 1; i < out.translucent.size(); ++i)
    for (size_t j = i; j > 0 && before(out.translucent[j], out.translucent[j - 1]); --j)
      std::swap(out.translucent[j], out.translucent[j - 1]);

  for (const ParticleEffect* p : engine.Live<ParticleEffect>()) {
    if (!p->IsPlaying()) continue;
    const Vec3 origin = p->GetTransform().Position();
    std::vector<ParticleSprite>& to = p->overInterface ? out.overlayParticles : out.particles;
    for (int i = 0; i < p->count; ++i) {
      const ParticleEffect::ParticleState particle = p->Particle(i);
      if (particle.size > 0) to.push_back({origin + particle.offset, particle.size, particle.color});
    }
  }
}

void BuildFrame(Engine& engine, Vec2 screenSize, DrawList& out) {
  out.Clear();
  out.clear = DrawList{}.clear;
  BuildSceneDraw(engine, screenSize, out);
  BuildWorldLabelDraw(engine, screenSize, out);
  if (!BuildCanvasDraw(engine, screenSize, out)) {
    // No place over the interface: those particles play in the scene.
    out.particles.insert(out.particles.end(), out.overlayParticles.begin(), out.overlayParticles.end());
    out.overlayParticles.clear();
  }
  HideWorldLabelsUnderPanels(out);
}

}  // namespace eng
