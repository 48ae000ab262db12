// The data check: every file the game would read, built as the game builds it but with every error
// kept, then each level loaded for a few frames (its managers place the gates and walls) and its
// encounters measured against the lanes the crowd can run in.
#include "app/DataCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "game/GameTypes.h"
#include "game/core/LevelData.h"
#include "game/crowd/Collectables.h"
#include "game/crowd/PlayerMovement.h"
#include "game/track/Boss.h"
#include "game/track/Gate.h"
#include "game/track/Portal.h"
#include "game/track/Wall.h"
#include "platform/EngineModules.h"
#include "platform/core/Engine.h"
#include "platform/data/Asset.h"
#include "platform/data/DataFile.h"
#include "platform/physics/Bodies.h"
#include "platform/services/Log.h"

namespace app {

namespace {

// Together with kSettleFrames this runs a level for 4/60, about 0.067 seconds, before anything in
// it is measured.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSettleFrames = 4;  // the level's managers place their encounters when they start

// Rounds to two decimals and drops trailing zeros, so 3.14159 becomes "3.14" and 2.0 becomes "2".
// %g keeps six significant digits, so larger values lose decimals: 12345.67 prints as "12345.7".
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(v * 100.0f) / 100.0f);
  return text;
}

// Shared by the engine that reads the files and the fresh engine made for each level, so both see
// the same modules, types and data.
eng::EngineConfig ConfigFor(const std::filesystem::path& dataDir) {
  eng::EngineConfig config;
  config.dataDir = dataDir;  // no save folder: preferences stay in memory, nothing is written
  config.installModules = eng::InstallEngineModules;
  config.registerTypes = game::RegisterGameTypes;
  return config;
}

// Adds the lines not already listed, in order.
void AddNew(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  // Searches `to` as it grows, so a line repeated within `lines` is also added only once.
  for (const std::string& line : lines)
    if (std::find(to.begin(), to.end(), line) == to.end()) to.push_back(line);
}

// The JSON file names (stems) of one folder of the data folder, sorted.
std::vector<std::string> StemsIn(const std::filesystem::path& folder) {
  std::vector<std::string> stems;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and the
  // stems found so far, perhaps none, are returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") stems.push_back(it->path().stem().string());
  // Directory order is unspecified; sorting keeps the report in the same order from run to run.
  std::sort(stems.begin(), stems.end());
  return stems;
}

// A closed interval that starts inverted, so the first Add sets both ends: after Add(2), lo and hi
// are both 2. Touching counts as overlapping, as with 0 to 1 and 1 to 2, while an empty span
// overlaps nothing.
struct Span {
  float lo = std::numeric_limits<float>::max();
  float hi = std::numeric_limits<float>::lowest();
  bool Empty() const { return lo > hi; }
  void Add(float v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool Overlaps(const Span& o) const { return !Empty() && !o.Empty() && lo <= o.hi && o.lo <= hi; }
};

// The world x extent of the colliders on `e` and below it (the corners of each shape's local box);
// the entity's own x when it has none.
Span XExtent(const eng::Entity& e) {
  Span span;
  for (const eng::Collider* c : e.FindAllInDescendants<eng::Collider>(true)) {
    // A collider of another kind keeps this zero size and so adds only its centre.
    eng::Vec3 half{0, 0, 0};
    if (auto* box = dynamic_cast<const eng::BoxCollider*>(c)) {
      half = box->Size() * 0.5f;
    } else if (auto* sphere = dynamic_cast<const eng::SphereCollider*>(c)) {
      half = {sphere->Radius(), sphere->Radius(), sphere->Radius()};
    } else if (auto* capsule = dynamic_cast<const eng::CapsuleCollider*>(c)) {
      // The half height is never less than the radius: radius 0.5 with height 2 gives 1, but with
      // height 0.5 it gives 0.5, which is a sphere.
      const float r = capsule->Radius(), h = std::max(capsule->Height() * 0.5f, r);
      half = {r, r, r};
      if (capsule->Axis() == eng::CapsuleAxis::X) half.x = h;
      else if (capsule->Axis() == eng::CapsuleAxis::Y) half.y = h;
      else half.z = h;
    }
    const eng::Transform& t = c->GetEntity().GetTransform();
    // The three bits of `corner` choose the sign on x, y and z: corner 5 (binary 101) is +x, -y,
    // +z. All eight are transformed because rotation can turn local y or z extent into world x.
    // For a rotated sphere or capsule the box corners can reach further than the shape itself.
    for (int corner = 0; corner < 8; ++corner) {
      const eng::Vec3 local{c->Center().x + ((corner & 1) ? half.x : -half.x), c->Center().y + ((corner & 2) ? half.y : -half.y),
                            c->Center().z + ((corner & 4) ? half.z : -half.z)};
      span.Add(t.TransformPoint(local).x);
    }
  }
  // An empty span would overlap no lane and be reported as out of reach, so an entity without
  // colliders becomes a span of zero width.
  if (span.Empty()) span.Add(e.GetTransform().Position().x);
  return span;
}

// One thing the crowd can meet, reduced to what the lane and spacing checks need: its world z as a
// single position and its world x as an extent.
struct Encounter {
  std::string path;
  std::string what;  // "red gate", "wall", "gem", ...
  float z = 0;
  Span x;
  bool spacing = true;  // counts for the spacing warning (gems do not)
};

// Warnings about one loaded level.
void CheckReach(eng::Engine& engine, eng::Scene& level, const std::string& label, std::vector<std::string>& warnings) {
  const std::string where = label + ": ";
  // The engine's searches are not limited to one scene, so each result is tested against the
  // level; a null result also counts as not in it.
  auto inLevel = [&level](const eng::Component* c) { return c && c->GetEntity().GetScene() == &level; };
  if (!inLevel(engine.FindFirstOfType<game::Finishline>()))
    warnings.push_back(where + "/: Finishline: the level has no finish line; place the Finishline template");
  if (!inLevel(engine.FindFirstOfType<game::BossCharacter>()))
    warnings.push_back(where + "/: BossCharacter: the level has no boss; place the Boss template");

  game::PlayerMovement* crowd = engine.FindFirstOfType<game::PlayerMovement>();
  if (!inLevel(crowd)) {
    // Lanes, start side and length all come from the crowd, so without it the remaining checks
    // cannot be made.
    warnings.push_back(where + "/: PlayerMovement: the level has no crowd root, so nothing in it can be reached; place the CrowdRoot template");
    return;
  }
  const eng::Entity& root = crowd->GetEntity();
  // How far the crowd spreads around its root, sideways and along the track.
  float halfWidth = 0, length = 0;
  if (const auto* box = root.Get<eng::BoxCollider>()) halfWidth = box->Size().x * 0.5f * root.GetTransform().LossyScale().x;
  Span along;
  // The slots are the root's grandchildren; the range of their z positions is how far the crowd
  // stretches along the track.
  for (const auto& child : root.Children())
    for (const auto& slot : child->Children()) along.Add(slot->GetTransform().Position().z);
  length = along.Empty() ? 0 : along.hi - along.lo;
  // The slot positions are points, so the box depth is added to their range: slots from z -3 to 1
  // with a box 1 deep give a length of 5.
  if (const auto* box = root.Get<eng::BoxCollider>()) length += box->Size().z;

  // The clamps bound the root, while the crowd reaches half its width beyond it: clamps of -4 and
  // -1 with a half width of 0.5 give a lane from -4.5 to -0.5.
  const Span left{crowd->clampXLeftMin - halfWidth, crowd->clampXLeftMax + halfWidth};
  const Span right{crowd->clampXRightMin - halfWidth, crowd->clampXRightMax + halfWidth};
  const float startX = root.GetTransform().Position().x;
  // The starting lane is the one whose middle is nearer to the root's x; a tie counts as left.
  const bool startsLeft = std::abs(startX - (crowd->clampXLeftMin + crowd->clampXLeftMax) * 0.5f) <=
                          std::abs(startX - (crowd->clampXRightMin + crowd->clampXRightMax) * 0.5f);
  // The crowd changes lanes at the portal of its starting lane.
  float portalZ = std::numeric_limits<float>::max();
  // Takes the nearest portal on the starting side and ignores those of the other lane. With none,
  // portalZ stays at the largest float and the whole track counts as the starting lane.
  for (game::Portal* portal : engine.FindAllOfType<game::Portal>()) {
    if (!inLevel(portal)) continue;
    const bool isLeft = dynamic_cast<game::LeftPortal*>(portal) != nullptr;
    if (isLeft == startsLeft) portalZ = std::min(portalZ, portal->GetEntity().GetTransform().Position().z);
  }
  // The comparison of two booleans covers both starts: a crowd starting left is in the left lane
  // before the portal and the right one after it, and one starting right the reverse. An encounter
  // exactly at portalZ counts as after it.
  auto laneAt = [&](float z) { return (z < portalZ) == startsLeft ? left : right; };
  auto laneName = [&](float z) {
    return std::string((z < portalZ) == startsLeft ? "left" : "right") + " lane " + (z < portalZ ? "before" : "after") +
           " the portal" + (portalZ < std::numeric_limits<float>::max() ? " at z " + Number(portalZ) : "");
  };

  std::vector<Encounter> encounters;
  for (game::Gate* gate : engine.FindAllOfType<game::Gate>()) {
    if (!inLevel(gate)) continue;
    // Any type other than Red or Weapon is labelled a blue gate.
    const char* kind = gate->Type() == game::Gate::GateType::Red ? "red gate"
                       : gate->Type() == game::Gate::GateType::Weapon ? "weapon gate" : "blue gate";
    encounters.push_back({gate->GetEntity().Path(), kind, gate->GetEntity().GetTransform().Position().z, XExtent(gate->GetEntity())});
  }
  for (game::Wall* wall : engine.FindAllOfType<game::Wall>()) {
    if (!inLevel(wall)) continue;
    encounters.push_back({wall->GetEntity().Path(), wall->isObstacle ? "obstacle" : "wall",
                          wall->GetEntity().GetTransform().Position().z, XExtent(wall->GetEntity())});
  }
  for (game::CollectableBase* gem : engine.FindAllOfType<game::CollectableBase>()) {
    if (!inLevel(gem)) continue;
    encounters.push_back({gem->GetEntity().Path(), "gem", gem->GetEntity().GetTransform().Position().z, XExtent(gem->GetEntity()), false});
  }
  // The spacing loop below relies on this order to stop early, and the warnings then follow the
  // track.
  std::sort(encounters.begin(), encounters.end(), [](const Encounter& a, const Encounter& b) { return a.z < b.z; });

  for (const Encounter& e : encounters) {
    const Span lane = laneAt(e.z);
    if (e.x.Overlaps(lane)) continue;
    warnings.push_back(where + e.path + ": position: the " + e.what + " at x " + Number(e.x.lo) + " to " + Number(e.x.hi) +
                       ", z " + Number(e.z) + " is out of the crowd's reach (there it runs in the " + laneName(e.z) +
                       ", x " + Number(lane.lo) + " to " + Number(lane.hi) + "); move it into that lane or move the portal");
  }
  for (size_t i = 0; i < encounters.size(); ++i) {
    const Encounter& a = encounters[i];
    // An encounter outside its lane was already reported above, and the crowd never meets it, so
    // it takes no part in spacing.
    if (!a.spacing || !a.x.Overlaps(laneAt(a.z))) continue;
    // Since z only grows with j, the first gap of at least `length` ends the search. With a length
    // of 5 and `a` at z 10, an encounter at 14 is compared and one at 15 is not; a length of 0
    // compares nothing.
    for (size_t j = i + 1; j < encounters.size() && encounters[j].z - a.z < length; ++j) {
      const Encounter& b = encounters[j];
      // Encounters at exactly the same z form one row, such as gates side by side, and need no
      // spacing between them.
      if (!b.spacing || !b.x.Overlaps(laneAt(b.z)) || !a.x.Overlaps(b.x) || b.z == a.z) continue;
      warnings.push_back(where + b.path + ": position: the " + b.what + " at z " + Number(b.z) + " is " + Number(b.z - a.z) +
                         " behind the " + a.what + " " + a.path + " in the same lane, closer than the crowd's length of " +
                         Number(length) + "; space them at least that far apart");
    }
  }
}

}  // namespace

DataCheckReport CheckData(const std::filesystem::path& dataDir) {
  DataCheckReport report;
  // Created before the engine, because the errors of the engine's construction are read from it
  // right after.
  eng::LogCapture log;
  const std::filesystem::path listFile = dataDir / "build_list.json";
  auto engine = std::make_unique<eng::Engine>(ConfigFor(dataDir));
  AddNew(report.errors, log.Errors());  // the build list
  log.Clear();

  // Both references belong to this first engine and must not be used once the level loop below
  // resets it; `levels` is a shared pointer and stays valid.
  eng::AssetStore& assets = engine->Assets();
  const eng::TypeRegistry& types = engine->Types();
  std::string error;
  std::shared_ptr<game::LevelData> levels;
  // Without this file `levels` stays null and the reach checks at the end are skipped.
  if (std::filesystem::exists(dataDir / "assets" / "LevelData.json")) {
    levels = assets.Load<game::LevelData>("LevelData", error);
    if (!levels) report.errors.push_back(error + "; fix the level list");
  }
  for (const std::string& name : StemsIn(dataDir / "templates"))
    if (!assets.Load<eng::Template>(name, error)) report.errors.push_back(error);
  // LevelData was loaded above under its own type; loading it again here could report the same
  // error twice.
  for (const std::string& name : StemsIn(dataDir / "assets"))
    if (name != "LevelData" && !assets.Load(typeid(eng::Asset), name, error)) report.errors.push_back(error);

  // Names of the scenes that built without an error; only these are run in the level loop.
  std::set<std::string> builtScenes;
  for (const eng::BuildEntry& entry : engine->BuildList()) {
    const std::filesystem::path file = dataDir / entry.path;
    const std::string label = file.generic_string();
    const eng::ParsedFile parsed = eng::ReadJsonFile(file, label);
    if (!parsed.error.empty()) {
      report.errors.push_back(parsed.error + (std::filesystem::exists(file) ? "" : "; write the scene file or take it off the list"));
      continue;
    }
    std::vector<std::string> all;
    const eng::BuildResult built = eng::BuildScene(parsed.doc, label, types, assets, &all);
    if (built.error.empty()) builtScenes.insert(entry.name);
    // `all` holds every error of the build; the single built.error is used only when that list is
    // empty.
    AddNew(report.errors, all.empty() && !built.error.empty() ? std::vector<std::string>{built.error} : all);
  }
  // Picks up what was logged during loading; lines already reported are not repeated.
  AddNew(report.errors, log.Errors());
  log.Clear();

  // Reach: each level that builds, alone in a fresh engine, after its managers have started.
  if (levels)
    for (const game::Level& level : levels->Levels) {
      // Skips a level whose scene had errors, which are already in the report, or is not in the
      // build list.
      if (!builtScenes.count(level.LoadLevelID)) continue;
      // Destroys the old engine before the next is constructed; assignment alone would build the
      // new one while the old still existed.
      engine.reset();
      engine = std::make_unique<eng::Engine>(ConfigFor(dataDir));
      engine->LoadSceneAdditive(level.LoadLevelID);
      for (int i = 0; i < kSettleFrames; ++i) engine->Step(kFrame);
      // Errors that appear only once the level runs, such as those logged while its managers
      // start.
      AddNew(report.errors, log.Errors());
      log.Clear();
      eng::Scene* scene = engine->LoadedSceneByName(level.LoadLevelID);
      const int index = engine->BuildIndexOf(level.LoadLevelID);
      // The index is used on the build list in the call below, so a negative one must be stopped
      // here.
      if (scene && index >= 0)
        CheckReach(*engine, *scene, (dataDir / engine->BuildList()[index].path).generic_string(), report.warnings);
    }
  return report;
}

int RunDataCheck(const std::filesystem::path& dataDir, std::ostream& out) {
  const DataCheckReport report = CheckData(dataDir);
  for (const std::string& e : report.errors) out << "error: " << e << "\n";
  for (const std::string& w : report.warnings) out << "warning: " << w << "\n";
  out << "data check of " << dataDir.generic_string() << ": " << report.errors.size() << " error"
      << (report.errors.size() == 1 ? "" : "s") << ", " << report.warnings.size() << " warning"
      << (report.warnings.size() == 1 ? "" : "s") << "\n";
  // Warnings are printed and counted but leave the exit code at 0.
  return report.errors.empty() ? 0 : 1;
}

}  // namespace app
