// Walls, their hits, bursts and the stage failure, and their layout.
#include "game/track/Wall.h"

#include <algorithm>
#include <string>

#include "game/audio/SoundMagr.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/Vibration.h"
#include "game/crowd/PlayerMovement.h"
#include "game/pooling/PoolingSystem.h"
#include "game/track/LevelSeed.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/physics/Bodies.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Diagnostics.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace game {

namespace {
// Takes a wall from first contact to its burst, and lays wall sections along the track.
// TriggerEnter sends the soldiers once, TakeDamage lowers wallHp and calls Explode on the hit that
// uses it up, while CollisionEnter weighs the crowd's size against the points left and either
// holds the runner or fails the stage. The points, hasCollided and exploded_ decide which of these
// steps can still happen. OnCreated gathers the parts that Explode later switches or pushes.
const eng::Vec3 kBurstOffset{0, 1, 0};
constexpr float kPieceForce = 300;
constexpr float kPieceRadius = 2;

template <class T>
std::vector<eng::Ref<T>> Refs(const std::vector<T*>& all) {
  return {all.begin(), all.end()};
}
}  // namespace

void Wall::ReportHp() {
  // Returns before the scene name and path are put together, so hits cost no string work while
  // nobody listens.
  if (!eng::Diagnostics::Listening()) return;
  const eng::Entity& e = GetEntity();
  eng::Diagnostics::Report({{"wall", (e.GetScene() ? e.GetScene()->Name() : std::string()) + e.Path()}, {"hp", wallHp}});
}

void Wall::OnCreated() {
  eng::Entity& e = GetEntity();
  _colliders = Refs(e.FindAllInDescendants<eng::BoxCollider>(true));
  renderer = Refs(e.FindAllInDescendants<eng::MeshRenderer>(false));
  pieces = Refs(e.FindAllInDescendants<eng::RigidBody>(true));
  _playerSoldier = PlayerSoldier::Instance();
  Init();
}

// Accepts the bounds in either order and lifts the lower one to 1: 8 and 4 give 4 to 8, while 5
// and 0 give 1 to 5. The default range applies only when neither bound is positive.
std::pair<int, int> Wall::HpRange() const {
  if (hpMin <= 0 && hpMax <= 0) return {kHpMin, kHpMax};
  const int lo = std::max(1, std::min(hpMin, hpMax)), hi = std::max(lo, std::max(hpMin, hpMax));
  return {lo, hi};
}

void Wall::Init() {
  const auto [lo, hi] = HpRange();
  // The + 1 lets hi itself be drawn. An obstacle takes its 1 without a draw, so changing a wall
  // into an obstacle shifts the numbers that later draws get in a seeded level.
  wallHp = isObstacle ? 1 : LevelRng(*this).Range(lo, hi + 1);
  wallHpText = GetEntity().FindInDescendants<eng::Label>(false);
  ShowHp();
  ReportHp();
}

void Wall::ShowHp() {
  if (eng::Label* label = wallHpText.Get()) label->text = std::to_string(wallHp < 0 ? 0 : wallHp);
}

void Wall::TriggerEnter(eng::Entity&) {
  if (hasCollided) return;
  // Set before the event and the soldiers go out, so entering again cannot send a second group.
  hasCollided = true;
  EventManager::OnWallEventInitiate.Raise();
  if (!_playerSoldier) _playerSoldier = PlayerSoldier::Instance();
  if (PlayerSoldier* crowd = _playerSoldier.Get()) crowd->SendSoldiersToWall(this);
}

void Wall::TakeDamage() {
  SoundMagr::PlayOnInstance(kHitSound);
  // Soldiers still arriving after the burst push wallHp below 0, and this test keeps them from
  // starting another one.
  const bool standing = wallHp > 0;
  --wallHp;
  ShowHp();
  ReportHp();
  if (standing && wallHp <= 0) Explode();
}

void Wall::Explode() {
  if (exploded_) return;
  exploded_ = true;
  DisableColliders();
  if (eng::Label* label = wallHpText.Get()) label->SetEnabled(false);
  const eng::Vec3 at = GetTransform().Position();
  if (PoolingSystem* pool = PoolingSystem::Instance()) pool->InstantiateAPS("WallExplosion", at + kBurstOffset);
  SoundMagr::PlayOnInstance(kWallBurstSound);
  Vibration::Pulse(GetEngine(), Buzz::WallBurst);
  for (auto& r : renderer)
    if (eng::MeshRenderer* m = r.Get()) m->SetEnabled(false);
  if (eng::Entity* piecesRoot = pieceObject.Get()) piecesRoot->SetActiveSelf(true);
  for (auto& p : pieces) {
    if (eng::RigidBody* body = p.Get()) {
      // A kinematic body ignores forces, so the flag has to be cleared before the push.
      body->SetKinematic(false);
      body->AddExplosionForce(kPieceForce, at, kPieceRadius, 0, eng::ForceMode::Force);
    }
  }
}

void Wall::DisableColliders() {
  for (auto& c : _colliders)
    if (eng::BoxCollider* box = c.Get()) box->SetEnabled(false);
}

void Wall::CollisionEnter(eng::Entity& other) {
  if (!_playerSoldier) _playerSoldier = PlayerSoldier::Instance();
  PlayerSoldier* crowd = _playerSoldier.Get();
  if (!crowd) return;
  // Equality is enough: 4 soldiers hold at a wall with 4 points, 3 fail the stage. Once the points
  // are used up this is true for any crowd, so a late contact with a burst wall cannot fail the
  // stage.
  if (crowd->SoldierCount() >= wallHp) {
    // A crowd that grazes the wall's box without having met its trigger sends its soldiers now,
    // so the hold below always ends with the burst.
    if (!hasCollided && Standing()) TriggerEnter(other);
    // Enough soldiers are on their way: the wall holds the crowd until it bursts.
    if (Standing())
      if (PlayerMovement* run = other.FindInAncestors<PlayerMovement>()) run->BlockAt(*this);
    return;
  }
  if (GameManager* gm = GameManager::Instance()) gm->CompleteStage(false);
  eng::Log::Info(kWallTooStrongLine);
  SoundMagr::PlayOnInstance(kHitSound);
}

void WallManager::InitiateWalls() {
  Shuffle(environmentTemplates);
  eng::Engine& engine = GetEngine();
  for (const auto& tmpl : environmentTemplates) {
    if (tmpl) {
      // The template's own height is read first because SetPosition below replaces all three
      // coordinates.
      const float y = tmpl->Prototype().GetTransform().LocalPosition().y;
      if (eng::Entity* section = engine.Instantiate(*tmpl, nullptr, {.scene = GetEntity().GetScene()})) {
        section->GetTransform().SetPosition({0, y, currentZ});
        section->GetTransform().SetRotation(eng::Quat::Identity());
      }
    }
    // Stands outside the null check to keep the spacing: sections go to z = 5, 23, 41, and a gap
    // stays where a template is missing.
    currentZ += distanceBetweenWalls;
  }
}

void Wall::Register(eng::TypeRegistry& types) {
  types.AddComponentType<Wall>("Wall")
      .Base<WallTarget>()
      .Field("isObstacle", &Wall::isObstacle)
      .Field("pieceObject", &Wall::pieceObject)
      .Field("hpMin", &Wall::hpMin)
      .Field("hpMax", &Wall::hpMax)
      .Operation("TakeDamage", &Wall::TakeDamage);
}

void WallManager::Register(eng::TypeRegistry& types) {
  // Only the templates are registered here; the spacing and the starting z keep their defaults
  // unless code sets them.
  types.AddComponentType<WallManager>("WallManager").Field("environmentTemplates", &WallManager::environmentTemplates);
}

}  // namespace game
