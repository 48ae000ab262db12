// The primitive meshes: each is a closed surface of the documented size whose faces point out of
// the shape (so culling the faces turned away from the camera leaves the outside), and the quad is
// one flat square facing up.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "platform/render/Mesh.h"
#include "platform/render/Pose.h"

namespace {

using eng::Vec3;

struct Shape {
  std::string name;
  eng::Primitive primitive;
  Vec3 extent;  // half size along x, y, z
};

std::tuple<long, long, long> Key(Vec3 p) {
  return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

TEST(MeshTest, SolidPrimitivesAreClosedOutwardFacingAndOfTheirSize) {
  const Shape shapes[] = {{"box", eng::Primitive::Box, {0.5f, 0.5f, 0.5f}},
                          {"sphere", eng::Primitive::Sphere, {0.5f, 0.5f, 0.5f}},
                          {"capsule", eng::Primitive::Capsule, {0.5f, 1, 0.5f}},
                          {"cylinder", eng::Primitive::Cylinder, {0.5f, 1, 0.5f}},
                          {"gem", eng::Primitive::Gem, {0.5f, 0.5f, 0.5f}}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const auto& mesh = eng::PrimitiveMesh(shape.primitive);
    ASSERT_FALSE(mesh.empty());
    Vec3 high{-9, -9, -9};
    // Each directed edge a->b of a closed surface with consistent winding is matched by one b->a.
    std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
    for (const eng::MeshTriangle& t : mesh) {
      const Vec3 normal = eng::Cross(t.b - t.a, t.c - t.a);
      ASSERT_GT(normal.Length(), 1e-6f) << "degenerate face";
      EXPECT_GT(eng::Dot(normal, (t.a + t.b + t.c) / 3.0f), 0) << "a face points inwards";
      for (Vec3 p : {t.a, t.b, t.c}) high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      ++edges[{Key(t.a), Key(t.b)}];
      ++edges[{Key(t.b), Key(t.c)}];
      ++edges[{Key(t.c), Key(t.a)}];
    }
    EXPECT_TRUE(eng::ApproxEqual(high, shape.extent, 1e-4f)) << high;
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an open edge";
    }
  }
}

TEST(MeshTest, TheFigureIsClosedPiecesOneUnitTallOnItsOriginWithEveryLimb) {
  const auto& mesh = eng::PrimitiveMesh(eng::Primitive::Figure);
  std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
  std::map<eng::MeshPart, int> parts;
  float low = 9, high = -9;
  for (const eng::MeshTriangle& t : mesh) {
    ASSERT_GT(eng::Cross(t.b - t.a, t.c - t.a).Length(), 1e-7f) << "degenerate face";
    ++parts[t.part];
    for (Vec3 p : {t.a, t.b, t.c}) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
    ++edges[{Key(t.a), Key(t.b)}];
    ++edges[{Key(t.b), Key(t.c)}];
    ++edges[{Key(t.c), Key(t.a)}];
  }
  // Pieces may share an edge, but every edge run one way is run back as often.
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    EXPECT_TRUE(back != edges.end() && back->second == count) << "an open edge";
  }
  EXPECT_NEAR(low, 0, 1e-4f);
  EXPECT_NEAR(high, 1, 1e-4f);
  for (eng::MeshPart part : {eng::MeshPart::Fixed, eng::MeshPart::LeftArm, eng::MeshPart::RightArm, eng::MeshPart::LeftLeg,
                             eng::MeshPart::RightLeg})
    EXPECT_GT(parts[part], 0) << static_cast<int>(part);
  EXPECT_LT(mesh.size(), 200u) << "a crowd draws hundreds of figures";
}

TEST(MeshTest, ASwungLimbMovesItsHangingEndForwardAsItsTurnDoes) {
  const Vec3 pivot = eng::FigurePivot(eng::MeshPart::RightArm);
  const Vec3 hand = pivot + Vec3{0, -0.3f, 0};
  for (float angle : {0.5f, -0.8f, 2.5f}) {
    const Vec3 swung = eng::SwingAbout(hand, pivot, angle);
    EXPECT_EQ(swung.z > pivot.z, std::sin(angle) > 0) << angle;
    EXPECT_TRUE(eng::ApproxEqual(swung - pivot, eng::FigureSwing(angle) * (hand - pivot), 1e-5f)) << angle;
  }
}

// The ring is a closed tube: every face points away from the tube's centre line (the circle of
// kRingRadius in the x-y plane), and it is 1 across and twice the tube's radius deep.
TEST(MeshTest, TheRingIsAClosedTubeFacingOutOfItsCentreLine) {
  const auto& mesh = eng::PrimitiveMesh(eng::Primitive::Ring);
  ASSERT_FALSE(mesh.empty());
  Vec3 high{-9, -9, -9};
  std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
  for (const eng::MeshTriangle& t : mesh) {
    const Vec3 normal = eng::Cross(t.b - t.a, t.c - t.a);
    ASSERT_GT(normal.Length(), 1e-7f) << "degenerate face";
    const Vec3 mid = (t.a + t.b + t.c) / 3.0f;
    const Vec3 onLine = Vec3{mid.x, mid.y, 0}.Normalized() * eng::kRingRadius;
    EXPECT_GT(eng::Dot(normal, mid - onLine), 0) << "a face points into the tube";
    for (Vec3 p : {t.a, t.b, t.c}) {
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      EXPECT_NEAR((p - Vec3{p.x, p.y, 0}.Normalized() * eng::kRingRadius).Length(), eng::kRingTube, 1e-5f);
    }
    ++edges[{Key(t.a), Key(t.b)}];
    ++edges[{Key(t.b), Key(t.c)}];
    ++edges[{Key(t.c), Key(t.a)}];
  }
  EXPECT_TRUE(eng::ApproxEqual(high, {0.5f, 0.5f, eng::kRingTube}, 1e-4f)) << high;
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an open edge";
  }
}

TEST(MeshTest, TheQuadIsAUnitSquareFacingUp) {
  const auto& mesh = eng::PrimitiveMesh(eng::Primitive::Quad);
  ASSERT_EQ(mesh.size(), 2u);
  float area = 0;
  for (const eng::MeshTriangle& t : mesh) {
    const Vec3 normal = eng::Cross(t.b - t.a, t.c - t.a);
    EXPECT_GT(normal.y, 0);
    area += normal.Length() / 2;
    for (Vec3 p : {t.a, t.b, t.c}) {
      EXPECT_EQ(p.y, 0);
      EXPECT_NEAR(std::fabs(p.x), 0.5f, 1e-6f);
      EXPECT_NEAR(std::fabs(p.z), 0.5f, 1e-6f);
    }
  }
  EXPECT_NEAR(area, 1, 1e-5f);
}

}  // namespace
