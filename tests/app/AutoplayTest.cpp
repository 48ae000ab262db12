// The autoplay bot's choice of where to run: blue gates over weapon gates over nothing, red gates
// and walls the crowd cannot break avoided, only the nearest row counted; and the red-gate mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Autoplay.h"

namespace {

using app::AutoplayMode;
using app::Encounter;
using Kind = Encounter::Kind;

Encounter Gate(Kind kind, float x, float z, int value = 5) { return {kind, x - 1.2f, x + 1.2f, z, value}; }
Encounter Wall(float xMin, float xMax, float z, int hp) { return {Kind::Wall, xMin, xMax, z, hp}; }

struct Case {
  std::string name;
  AutoplayMode mode;
  float crowdX, laneMin, laneMax;
  int soldiers;
  std::vector<Encounter> ahead;
  float lo, hi;  // the chosen x must lie in [lo, hi]
};

TEST(AutoplayTest, TheBotPicksTheXThatTheEncountersAheadCallFor) {
  const std::vector<Case> cases = {
      {"nothing ahead keeps the crowd's x, inside the lane", AutoplayMode::Win, -5, -3.3f, -0.861f, 5, {}, -3.3f, -3.3f},
      {"a blue gate is run through near its middle", AutoplayMode::Win, -1, -3.3f, -0.861f, 5,
       {Gate(Kind::BlueGate, -2, 10)}, -2.1f, -1.9f},
      {"blue beats red across a double gate", AutoplayMode::Win, -2, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, -2, 10), Gate(Kind::BlueGate, 2, 10)}, 1.9f, 2.1f},
      {"blue beats a weapon gate", AutoplayMode::Win, 2, -3.3f, 3.3f, 5,
       {Gate(Kind::WeaponGate, 2, 10), Gate(Kind::BlueGate, -2, 10)}, -2.1f, -1.9f},
      {"a weapon gate beats nothing", AutoplayMode::Win, 0, -3.3f, 3.3f, 5, {Gate(Kind::WeaponGate, 2, 10)}, 1.9f,
       2.1f},
      {"a red gate is passed clear of its edges", AutoplayMode::Win, 0.2f, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, 0, 10)}, 1.9f, 3.3f},
      {"a wall with more hit points than soldiers is passed beside", AutoplayMode::Win, -2.6f, -3.3f, -0.861f, 5,
       {Wall(-3.2f, -2.0f, 20, 9)}, -1.3f, -0.861f},
      {"a wall the crowd can break is better than a red gate", AutoplayMode::Win, 2, -3.3f, 3.3f, 10,
       {Wall(-3.3f, -0.7f, 20, 3), Gate(Kind::RedGate, 2, 20)}, -3.3f, 0.1f},
      {"a red gate is better than a wall the crowd cannot break", AutoplayMode::Win, -2, -3.3f, 3.3f, 2,
       {Wall(-3.3f, -0.7f, 20, 3), Gate(Kind::RedGate, 2, 20)}, 0.0f, 3.3f},
      {"only the nearest row counts", AutoplayMode::Win, 0, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, 2, 30), Gate(Kind::BlueGate, 2, 10)}, 1.9f, 2.1f},
      {"the red mode runs into the red gate", AutoplayMode::IntoRed, -2, -3.3f, 3.3f, 5,
       {Gate(Kind::RedGate, 2, 10), Gate(Kind::BlueGate, -2, 10)}, 1.9f, 2.1f},
      {"the red mode runs into a wall", AutoplayMode::IntoRed, 0, -3.3f, 3.3f, 5, {Wall(-3.2f, -2.0f, 20, 9)}, -3.2f,
       -2.0f},
  };
  for (const Case& c : cases) {
    const float x = app::ChooseTargetX(c.mode, c.crowdX, c.laneMin, c.laneMax, c.soldiers, c.ahead);
    EXPECT_GE(x, c.lo) << c.name;
    EXPECT_LE(x, c.hi) << c.name;
  }
}

}  // namespace
