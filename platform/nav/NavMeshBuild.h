// Building one navigation mesh tile from walkable triangles: the voxel pipeline and the settings it
// runs with. Plain data in and out, so a build can run on a worker thread; the navigation module
// turns the tile bytes into a mesh and a crowd on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vec.h"

namespace eng::nav {

// Triangles in world space. Each triangle's vertices are ordered so that its face normal
// (Cross(b - a, c - a)) points out of the solid it bounds; upward faces are the walkable ones.
struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
};

// The settings every mesh is built with, in world units (see docs/navigation.md).
struct NavBuildSettings {
  float cellSize = 0.3f;       // horizontal voxel size
  float cellHeight = 0.2f;     // vertical voxel size
  float agentRadius = 0.3f;    // the walkable area is shrunk by this much from every edge
  float agentHeight = 2.0f;    // clearance needed above a walkable surface
  float agentMaxClimb = 0.4f;  // step height an agent walks up
  float maxSlopeDegrees = 45.0f;
};

struct NavTile {
  std::vector<unsigned char> data;  // the tile in the layout the mesh reads; empty on failure
  int polygons = 0;
  std::string error;  // why nothing walkable came out; empty on success
};

// Runs the whole build. Never throws; a geometry with nothing walkable gives an empty tile with an
// error.
NavTile BuildNavTile(const NavGeometry& geometry, const NavBuildSettings& settings = {});

// The twelve outward-facing triangles of a box given by its eight corners, indexed as
// corner[i] = (i & 1 ? +x : -x, i & 2 ? +y : -y, i & 4 ? +z : -z) in the box's own frame.
void AppendBox(NavGeometry& geometry, const Vec3 (&corners)[8]);

}  // namespace eng::nav
