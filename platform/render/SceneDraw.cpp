// Turning the 3D scene into screen triangles: per-object depth sort, back-face culling, flat
// shading, clipping to the camera's view (near and far planes and a margin around the sides) and
// projection to pixels. Meshes are drawn in their animator's pose; playing particle effects as
// small camera-facing squares.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/render/Mesh.h"
#include "platform/render/Pose.h"
#include "platform/render/RenderModule.h"

namespace eng {

namespace {

// Where the light comes from: above, a little from the left and from behind the camera.
const Vec3 kToLight = Vec3{-0.35f, 1.0f, -0.55f}.Normalized();
constexpr float kAmbient = 0.55f;
constexpr float kDiffuse = 0.45f;
// Triangles are clipped this far past the sides of the view (as a share of its half size), so
// no edge of the screen shows a clipped edge and pixel coordinates stay small.
constexpr float kSideMargin = 1.25f;

struct Polygon {
  std::array<Vec3, 12> points;  // view space
  int count = 0;
};

// Keeps the part of `in` where inside(p) >= 0 (one step of polygon clipping).
template <class F>
void ClipAgainst(const Polygon& in, Polygon& out, F inside) {
  out.count = 0;
  for (int i = 0; i < in.count; ++i) {
    const Vec3 a = in.points[static_cast<size_t>(i)];
    const Vec3 b = in.points[static_cast<size_t>((i + 1) % in.count)];
    const float da = inside(a), db = inside(b);
    if (da >= 0 && out.count < 12) out.points[static_cast<size_t>(out.count++)] = a;
    if ((da >= 0) != (db >= 0) && out.count < 12) out.points[static_cast<size_t>(out.count++)] = a + (b - a) * (da / (da - db));
  }
}

struct View {
  const Camera* camera;
  Mat4 worldToView;
  Vec3 position, forward;
  Vec2 half, screen;
};

Vec2 Project(const View& v, Vec3 p) {
  const float divide = v.camera->orthographic ? 1.0f : p.z;
  return {(p.x / (divide * v.half.x) + 1) * 0.5f * v.screen.x, (1 - p.y / (divide * v.half.y)) * 0.5f * v.screen.y};
}

void ClipToView(const View& v, Polygon& poly) {
  Polygon other;
  const Camera& c = *v.camera;
  const float hx = v.half.x * kSideMargin, hy = v.half.y * kSideMargin;
  const bool ortho = c.orthographic;
  auto side = [ortho](float z) { return ortho ? 1.0f : z; };
  ClipAgainst(poly, other, [&](Vec3 p) { return p.z - c.nearClip; });
  ClipAgainst(other, poly, [&](Vec3 p) { return c.farClip - p.z; });
  ClipAgainst(poly, other, [&](Vec3 p) { return hx * side(p.z) - p.x; });
  ClipAgainst(other, poly, [&](Vec3 p) { return hx * side(p.z) + p.x; });
  ClipAgainst(poly, other, [&](Vec3 p) { return hy * side(p.z) - p.y; });
  ClipAgainst(other, poly, [&](Vec3 p) { return hy * side(p.z) + p.y; });
}

void EmitClipped(const View& view, Polygon& poly, Color color, std::vector<DrawVertex>& out) {
  ClipToView(view, poly);
  for (int i = 1; i + 1 < poly.count; ++i) {
    out.push_back({Project(view, poly.points[0]), color});
    out.push_back({Project(view, poly.points[static_cast<size_t>(i)]), color});
    out.push_back({Project(view, poly.points[static_cast<size_t>(i + 1)]), color});
  }
}

void DrawRenderer(const View& view, const MeshRenderer& renderer, std::vector<DrawVertex>& out) {
  const Transform& t = renderer.GetTransform();
  const Vec3 scale = t.LossyScale();
  const Placement placed = PosedPlacement(renderer);
  const Mat4 model = Mat4::TRS(placed.position, placed.rotation, scale);
  const bool mirrored = scale.x * scale.y * scale.z < 0;  // a mirror turns the corners' order round
  const Color base = renderer.DrawColor();
  for (const MeshTriangle& tri : PrimitiveMesh(renderer.mesh)) {
    const Vec3 a = model.MultiplyPoint(tri.a), b = model.MultiplyPoint(tri.b), c = model.MultiplyPoint(tri.c);
    Vec3 normal = Cross(b - a, c - a);
    if (mirrored) normal = -normal;
    if (normal.LengthSquared() < 1e-12f) continue;
    normal = normal.Normalized();
    const bool facing = view.camera->orthographic ? Dot(normal, view.forward) < 0 : Dot(normal, view.position - a) > 0;
    if (!facing) continue;
    const float light = kAmbient + kDiffuse * std::max(0.0f, Dot(normal, kToLight));
    const Color shaded{std::min(1.0f, base.r * light), std::min(1.0f, base.g * light), std::min(1.0f, base.b * light), base.a};
    Polygon poly;
    poly.points[0] = view.worldToView.MultiplyPoint(a);
    poly.points[1] = view.worldToView.MultiplyPoint(b);
    poly.points[2] = view.worldToView.MultiplyPoint(c);
    poly.count = 3;
    EmitClipped(view, poly, shaded, out);
  }
}

// A playing effect's particles as small squares facing the camera.
void DrawParticles(const View& view, const ParticleEffect& effect, std::vector<DrawVertex>& out) {
  const Vec3 origin = effect.GetTransform().Position();
  for (int i = 0; i < effect.count; ++i) {
    const ParticleEffect::ParticleState particle = effect.Particle(i);
    if (particle.size <= 0) continue;
    const Vec3 c = view.worldToView.MultiplyPoint(origin + particle.offset);
    const float h = particle.size * 0.5f;
    Polygon poly;
    poly.points[0] = {c.x - h, c.y - h, c.z};
    poly.points[1] = {c.x - h, c.y + h, c.z};
    poly.points[2] = {c.x + h, c.y + h, c.z};
    poly.points[3] = {c.x + h, c.y - h, c.z};
    poly.count = 4;
    EmitClipped(view, poly, effect.color, out);
  }
}

}  // namespace

void BuildSceneDraw(Engine& engine, Vec2 screenSize, DrawList& out) {
  Camera* camera = Camera::Main(engine);
  const RenderModule* module = engine.FindModule<RenderModule>();
  if (!camera || !module || screenSize.x <= 0 || screenSize.y <= 0) return;
  out.clear = camera->background;
  const View view{camera, camera->WorldToView(), camera->GetTransform().Position(), camera->GetTransform().Forward(),
                  camera->HalfExtent(screenSize), screenSize};

  // Renderers and playing particle effects (drawOrder 0) sorted together.
  struct Item {
    const MeshRenderer* renderer;
    const ParticleEffect* effect;
    int drawOrder;
    float depth;
  };
  std::vector<Item> items;
  items.reserve(module->Renderers().size());
  for (const MeshRenderer* r : module->Renderers())
    items.push_back({r, nullptr, r->drawOrder, view.worldToView.MultiplyPoint(r->GetTransform().Position()).z});
  for (const ParticleEffect* p : engine.Live<ParticleEffect>())
    if (p->IsPlaying()) items.push_back({nullptr, p, 0, view.worldToView.MultiplyPoint(p->GetTransform().Position()).z});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.drawOrder != b.drawOrder) return a.drawOrder < b.drawOrder;
    return a.depth > b.depth;
  });
  for (const Item& item : items) {
    if (item.renderer) DrawRenderer(view, *item.renderer, out.triangles);
    else DrawParticles(view, *item.effect, out.triangles);
  }
}

void BuildFrame(Engine& engine, Vec2 screenSize, DrawList& out) {
  out.Clear();
  out.clear = DrawList{}.clear;
  BuildSceneDraw(engine, screenSize, out);
  BuildWorldLabelDraw(engine, screenSize, out);
  BuildCanvasDraw(engine, screenSize, out);
}

}  // namespace eng
