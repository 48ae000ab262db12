// Test support for navigation: a fixture that makes floors (walkable boxes) and agents in code,
// steps frames until a mesh is ready, and reads the navigation module.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/animator/Walker.h"
#include "platform/core/Engine.h"
#include "platform/nav/Navigation.h"
#include "support/EngineFixture.h"

namespace nav_testing {

// A mesh is ready in the physics stage of the second frame after its surfaces were enabled.
inline constexpr int kBuildFrames = 2;

// Tests call Start() (after writing any data files), then build what they need.
class NavTest : public testing_support::EngineTest {
 protected:
  eng::NavModule& Nav() { return engine->GetModule<eng::NavModule>(); }

  // A box `width` wide (x) and `length` long (z), its top face at height 0, from z = 0 forward.
  eng::Entity* Floor(float width = 10, float length = 200, std::string name = "Floor") {
    eng::Entity* e = engine->CreateEntity(std::move(name));
    e->GetTransform().SetLocalPosition({0, -0.1f, length / 2});
    e->GetTransform().SetLocalScale({width, 0.2f, length});
    e->AddComponent<eng::NavSurface>();
    return e;
  }
  eng::NavAgent* Agent(eng::Vec3 at, std::string name = "Agent") {
    eng::Entity* e = engine->CreateEntity(std::move(name));
    e->GetTransform().SetLocalPosition(at);
    return e->AddComponent<eng::NavAgent>();
  }
  // A floor with a ready mesh.
  void ReadyFloor(float width = 10, float length = 200) {
    Floor(width, length);
    Frames(kBuildFrames);
    ASSERT_GT(Nav().PolygonCount(*engine->ActiveScene()), 0);
  }
  // Steps frames until the agent has arrived (at most `limit`); returns the frames stepped.
  int UntilArrived(const eng::NavAgent& agent, int limit) {
    int n = 0;
    while (!agent.HasArrived() && n < limit) {
      Frames(1);
      ++n;
    }
    return n;
  }
  static eng::Vec3 Pos(const eng::Component& c) { return c.GetTransform().Position(); }
};

// Distance in the ground plane.
inline float Flat(eng::Vec3 a, eng::Vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace nav_testing
