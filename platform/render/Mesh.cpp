// Building the primitive meshes: a box from its six faces, the round shapes as surfaces of
// revolution of a profile about the y axis (the gem with few segments, so its facets show), and
// the flat quad.
#include "platform/render/Mesh.h"

#include "platform/render/DrawList.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace eng {

namespace {

constexpr int kSegments = 16;  // around the y axis
constexpr int kArcSteps = 6;   // per half circle of a sphere or a capsule's end

MeshTriangle Corners(Vec3 a, Vec3 b, Vec3 c) {
  MeshTriangle t;
  t.a = a;
  t.b = b;
  t.c = c;
  return t;
}

void AddQuad(std::vector<MeshTriangle>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  out.push_back(Corners(a, b, c));
  out.push_back(Corners(a, c, d));
}

// Makes every face of a convex shape centred on the origin point away from the centre.
void FaceOutwards(std::vector<MeshTriangle>& mesh) {
  for (MeshTriangle& t : mesh) {
    const Vec3 centre = (t.a + t.b + t.c) / 3.0f;
    if (Dot(Cross(t.b - t.a, t.c - t.a), centre) < 0) std::swap(t.b, t.c);
  }
}

std::vector<MeshTriangle> BuildBox() {
  std::vector<MeshTriangle> out;
  const std::array<Vec3, 6> normals = {Vec3::Right(), Vec3::Left(), Vec3::Up(), Vec3::Down(), Vec3::Forward(), Vec3::Back()};
  for (Vec3 n : normals) {
    const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3::Forward() * 0.5f : Vec3::Up() * 0.5f;
    const Vec3 v = Cross(n, u);
    const Vec3 c = n * 0.5f;
    AddQuad(out, c - u - v, c + u - v, c + u + v, c - u + v);
  }
  FaceOutwards(out);
  return out;
}

// Revolves the profile (radius, height) points, bottom to top, about the y axis in `segments` steps.
std::vector<MeshTriangle> Revolve(const std::vector<Vec2>& profile, int segments = kSegments) {
  std::vector<MeshTriangle> out;
  auto at = [&](size_t i, int segment) {
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(segment) / static_cast<float>(segments);
    return Vec3{profile[i].x * std::cos(angle), profile[i].y, profile[i].x * std::sin(angle)};
  };
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int s = 0; s < segments; ++s) {
      const Vec3 a = at(i, s), b = at(i, s + 1), c = at(i + 1, s + 1), d = at(i + 1, s);
      // A profile point on the axis makes one triangle of each quad collapse: leave it out.
      if (profile[i].x > 1e-6f) out.push_back(Corners(a, b, c));
      if (profile[i + 1].x > 1e-6f) out.push_back(Corners(a, c, d));
    }
  }
  FaceOutwards(out);
  return out;
}

// A half circle of radius 0.5 about height `centre`, from the bottom (`fromAngle` -90 degrees) or
// the equator (0) up to the equator or the top.
void AddArc(std::vector<Vec2>& profile, float centre, float fromDegrees, float toDegrees) {
  const int steps = kArcSteps / 2;
  for (int i = 0; i <= steps; ++i) {
    const float degrees = fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(i) / steps;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    profile.push_back({0.5f * std::cos(radians), centre + 0.5f * std::sin(radians)});
  }
}

std::vector<MeshTriangle> BuildSphere() {
  std::vector<Vec2> profile;
  AddArc(profile, 0, -90, 0);
  profile.pop_back();
  AddArc(profile, 0, 0, 90);
  profile.front().x = profile.back().x = 0;
  return Revolve(profile);
}

std::vector<MeshTriangle> BuildCapsule() {
  std::vector<Vec2> profile;
  AddArc(profile, -0.5f, -90, 0);
  AddArc(profile, 0.5f, 0, 90);
  profile.front().x = profile.back().x = 0;
  return Revolve(profile);
}

std::vector<MeshTriangle> BuildCylinder() { return Revolve({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}); }

// A cut stone: a deep pointed base up to the girdle, a short crown narrowing to a flat table; few
// segments so each facet catches the light on its own.
std::vector<MeshTriangle> BuildGem() {
  return Revolve({{0, -0.5f}, {0.5f, 0.12f}, {0.42f, 0.32f}, {0.26f, 0.5f}, {0, 0.5f}}, 8);
}

// A ring standing up, round the z axis: a tube of radius kRingTube round a circle of radius
// kRingRadius, 1 across and 2 * kRingTube deep, its faces pointing away from the tube's centre line.
std::vector<MeshTriangle> BuildRing() {
  constexpr int around = 32, tube = 8;
  std::vector<MeshTriangle> out;
  auto at = [](int i, int j) {
    const float u = 2 * std::numbers::pi_v<float> * static_cast<float>(i % around) / around;
    const float v = 2 * std::numbers::pi_v<float> * static_cast<float>(j % tube) / tube;
    const float r = kRingRadius + kRingTube * std::cos(v);
    return Vec3{r * std::cos(u), r * std::sin(u), kRingTube * std::sin(v)};
  };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < tube; ++j) {
      const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      const float u = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.5f) / around;
      const Vec3 centre{kRingRadius * std::cos(u), kRingRadius * std::sin(u), 0};
      MeshTriangle t1{a, b, c, MeshPart::Fixed, MeshPaint::Instance, false, {}};
      MeshTriangle t2{a, c, d, MeshPart::Fixed, MeshPaint::Instance, false, {}};
      for (MeshTriangle* t : {&t1, &t2})
        if (Dot(Cross(t->b - t->a, t->c - t->a), (t->a + t->b + t->c) / 3.0f - centre) < 0) std::swap(t->b, t->c);
      out.push_back(t1);
      out.push_back(t2);
    }
  return out;
}

// A piece of the figure: a unit shape scaled by `size`, moved to `at`, on a limb, in a paint.
void AddPiece(std::vector<MeshTriangle>& out, const std::vector<MeshTriangle>& unit, Vec3 at, Vec3 size, MeshPart part,
              MeshPaint paint, bool smooth = false) {
  auto place = [&](Vec3 p) { return Vec3{p.x * size.x, p.y * size.y, p.z * size.z} + at; };
  for (const MeshTriangle& t : unit) {
    MeshTriangle placed{place(t.a), place(t.b), place(t.c), part, paint, smooth, at};
    out.push_back(placed);
  }
}

// Few corners, since a crowd draws hundreds (and the camera sees them from behind): box legs and
// arms on their pivots, a box body, a round head of six segments. A face is added by the
// character that needs one.
std::vector<MeshTriangle> BuildFigure() {
  std::vector<MeshTriangle> out;
  const std::vector<MeshTriangle> box = BuildBox();
  std::vector<Vec2> profile;
  for (int i = 0; i <= 4; ++i) {
    const float a = std::numbers::pi_v<float> * (static_cast<float>(i) / 4 - 0.5f);
    profile.push_back({i == 0 || i == 4 ? 0 : 0.5f * std::cos(a), 0.5f * std::sin(a)});
  }
  const std::vector<MeshTriangle> head = Revolve(profile, 6);
  for (float side : {-1.0f, 1.0f}) {
    const MeshPart leg = side < 0 ? MeshPart::LeftLeg : MeshPart::RightLeg;
    const MeshPart arm = side < 0 ? MeshPart::LeftArm : MeshPart::RightArm;
    AddPiece(out, box, {side * 0.075f, 0.21f, 0}, {0.12f, 0.42f, 0.13f}, leg, MeshPaint::Shade);
    AddPiece(out, box, {side * 0.205f, 0.53f, 0}, {0.085f, 0.3f, 0.095f}, arm, MeshPaint::Skin);
  }
  AddPiece(out, box, {0, 0.57f, 0}, {0.3f, 0.32f, 0.18f}, MeshPart::Fixed, MeshPaint::Instance);
  AddPiece(out, head, {0, 0.86f, 0}, {0.28f, 0.28f, 0.28f}, MeshPart::Fixed, MeshPaint::Skin, true);
  return out;
}

std::vector<MeshTriangle> BuildQuad() {
  std::vector<MeshTriangle> out;
  const Vec3 u = Vec3::Forward() * 0.5f, v = Vec3::Right() * 0.5f;  // Cross(u, v) is up
  AddQuad(out, -u - v, u - v, u + v, -u + v);
  return out;
}

}  // namespace

Vec3 FigurePivot(MeshPart part) {
  switch (part) {
    case MeshPart::LeftArm:
      return {-0.205f, 0.66f, 0};
    case MeshPart::RightArm:
      return {0.205f, 0.66f, 0};
    case MeshPart::LeftLeg:
      return {-0.075f, 0.42f, 0};
    case MeshPart::RightLeg:
      return {0.075f, 0.42f, 0};
    case MeshPart::Fixed:
      break;
  }
  return {};
}

Vec3 SwingAbout(Vec3 p, Vec3 pivot, float radians) {
  const Vec3 q = p - pivot;
  const float c = std::cos(radians), s = std::sin(radians);
  return pivot + Vec3{q.x, q.y * c + q.z * s, -q.y * s + q.z * c};
}

const std::vector<MeshTriangle>& PrimitiveMesh(Primitive primitive) {
  static const std::array<std::vector<MeshTriangle>, kPrimitiveCount> meshes = {
      BuildBox(), BuildSphere(), BuildCapsule(), BuildCylinder(), BuildQuad(), BuildGem(), BuildRing(), BuildFigure()};
  const auto index = static_cast<size_t>(primitive);
  return meshes[index < meshes.size() ? index : 0];
}

}  // namespace eng
