// The primitive meshes: each is a closed surface of the documented size whose faces point out of
// the shape (so culling the faces turned away from the camera leaves the outside), and the quad is
// one flat square facing up.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "platform/render/Mesh.h"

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
