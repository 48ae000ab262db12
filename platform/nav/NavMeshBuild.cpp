// The voxel pipeline that turns walkable triangles into one navigation mesh tile: rasterize, filter,
// erode by the agent radius, partition into regions, trace contours, build polygons with height
// detail, then pack the tile. Runs on whatever thread calls it and touches no shared state.
#include "platform/nav/NavMeshBuild.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <memory>

#include "platform/nav/LibraryOwned.h"

namespace eng::nav {

namespace {

// Every polygon gets this flag; the default query filter includes it.
constexpr unsigned short kWalkableFlag = 1;

NavTile Fail(std::string why) {
  NavTile tile;
  tile.error = std::move(why);
  return tile;
}

}  // namespace

void AppendBox(NavGeometry& geometry, const Vec3 (&corners)[8]) {
  // Each face as four corners going round it; split into two triangles and turned to face outward
  // (away from the box's centre), whatever the handedness of the placement that made the corners.
  // In a box of no thickness two faces coincide: the one listed second faces upward (so a flat
  // quad is walkable from above) and the other downward.
  static constexpr int kFaces[6][4] = {
      {0, 1, 3, 2}, {4, 6, 7, 5},  // -z, +z
      {0, 2, 6, 4}, {1, 5, 7, 3},  // -x, +x
      {0, 4, 5, 1}, {2, 3, 7, 6},  // -y, +y
  };
  Vec3 centre{};
  for (const Vec3& c : corners) centre += c / 8.0f;
  const int base = static_cast<int>(geometry.vertices.size());
  geometry.vertices.insert(geometry.vertices.end(), std::begin(corners), std::end(corners));
  for (int f = 0; f < 6; ++f) {
    const auto& face = kFaces[f];
    const Vec3 faceCentre = (corners[face[0]] + corners[face[1]] + corners[face[2]] + corners[face[3]]) / 4.0f;
    const Vec3 normal = Cross(corners[face[1]] - corners[face[0]], corners[face[2]] - corners[face[0]]);
    const float offset = Dot(normal.Normalized(), faceCentre - centre);
    const bool upper = f % 2 == 1;
    const bool outward = std::fabs(offset) > 1e-5f ? offset > 0 : (upper ? normal.y >= 0 : normal.y <= 0);
    const int order[2][3] = {{face[0], face[1], face[2]}, {face[0], face[2], face[3]}};
    for (const auto& tri : order) {
      geometry.triangles.push_back(base + tri[0]);
      geometry.triangles.push_back(base + (outward ? tri[1] : tri[2]));
      geometry.triangles.push_back(base + (outward ? tri[2] : tri[1]));
    }
  }
}

NavTile BuildNavTile(const NavGeometry& geometry, const NavBuildSettings& s) {
  const int vertexCount = static_cast<int>(geometry.vertices.size());
  const int triangleCount = static_cast<int>(geometry.triangles.size() / 3);
  if (vertexCount < 3 || triangleCount < 1) return Fail("no triangles to build from");
  for (const Vec3& v : geometry.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return Fail("a vertex is not finite");
  for (int index : geometry.triangles)
    if (index < 0 || index >= vertexCount) return Fail("a triangle names a vertex that does not exist");

  static_assert(sizeof(Vec3) == 3 * sizeof(float));
  const float* verts = &geometry.vertices.front().x;
  const int* tris = geometry.triangles.data();

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlopeDegrees;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 2 * 2;      // keep small islands: a surface is there because a designer put it there
  cfg.mergeRegionArea = 20 * 20;  // regions smaller than this merge into a neighbour
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = 1.0f * cfg.ch;
  rcCalcBounds(verts, vertexCount, cfg.bmin, cfg.bmax);
  // One cell of margin above, so a flat surface still has a height range to voxelize into.
  cfg.bmax[1] += cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width < 1 || cfg.height < 1) return Fail("the surfaces cover no area");
  if (static_cast<long long>(cfg.width) * cfg.height > 4'000'000LL)
    return Fail("the surfaces span too large an area for one mesh (" + std::to_string(cfg.width) + " x " +
                std::to_string(cfg.height) + " cells)");

  rcContext ctx(false);
  LibraryOwned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail("out of memory for the height field");
  std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, vertexCount, tris, triangleCount, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, vertexCount, tris, areas.data(), triangleCount, *solid, cfg.walkableClimb))
    return Fail("the triangles could not be rasterized");
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  LibraryOwned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return Fail("out of memory for the compact height field");
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail("the walkable area could not be eroded");
  if (!rcBuildDistanceField(&ctx, *chf)) return Fail("the distance field could not be built");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail("the walkable regions could not be built");

  LibraryOwned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return Fail("the region contours could not be built");
  LibraryOwned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
    return Fail("the polygons could not be built");
  if (pmesh->npolys == 0) return Fail("nothing is walkable (surfaces too steep, or narrower than an agent)");
  LibraryOwned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return Fail("the height detail could not be built");

  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size) || !data) return Fail("the mesh tile could not be packed");
  NavTile tile;
  tile.data.assign(data, data + size);
  dtFree(data);
  tile.polygons = pmesh->npolys;
  return tile;
}

}  // namespace eng::nav
