// Gates and their placement.
#include "game/track/Gate.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/audio/SoundMagr.h"
#include "game/crowd/PlayerSoldier.h"
#include "game/pooling/PoolingSystem.h"
#include "game/track/LevelSeed.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace game {

namespace {
const eng::Vec3 kBurstOffset{0, 1.5f, 0};
}  // namespace

eng::Label* Gate::GateText() const { return gateText.Get(); }

// Init writes its text into this label, so OnCreated has to run first. A gate without a label
// still works; Init then skips the text.
void Gate::OnCreated() { gateText = GetEntity().FindInDescendants<eng::Label>(false); }

// Draws the gate's number, writes the label and appends the callback that TriggerEnter later runs.
// Meant to run once per gate: a second call would append a second callback, and one crossing would
// then act twice.
void Gate::Init(GateType gateType) {
  _gateType = gateType;
  _playerSoldier = PlayerSoldier::Instance();
  // The callbacks capture this reference by value, not the gate, and look the crowd up again when
  // they run, so a crowd that has gone by then is simply skipped.
  eng::Ref<PlayerSoldier> crowd = _playerSoldier;
  eng::Random& rng = LevelRng(*this);
  switch (gateType) {
    case GateType::Blue:
      // The upper bound of Range is exclusive, hence the + 1: amounts from 3 to 7 are drawn with
      // Range(3, 8).
      amountToOperate = rng.Range(AmountRange(gateType).first, AmountRange(gateType).second + 1);
      if (crowd) OnGateCollision.push_back([crowd](int n) { if (PlayerSoldier* p = crowd.Get()) p->InstantiateSoldiers(n); });
      if (eng::Label* label = gateText.Get()) label->text = "+" + std::to_string(amountToOperate);
      break;
    case GateType::Red:
      amountToOperate = rng.Range(AmountRange(gateType).first, AmountRange(gateType).second + 1);
      if (crowd) OnGateCollision.push_back([crowd](int n) { if (PlayerSoldier* p = crowd.Get()) p->RemoveSoldier(n); });
      if (eng::Label* label = gateText.Get()) label->text = "-" + std::to_string(amountToOperate);
      break;
    // No amount is drawn here: the number handed to EnableWeapon is the weaponIndex that
    // WeaponGate::TriggerEnter passes on.
    case GateType::Weapon:
      if (crowd) OnGateCollision.push_back([crowd](int n) { if (PlayerSoldier* p = crowd.Get()) p->EnableWeapon(n); });
      break;
    case GateType::Multiply:
    case GateType::Divide:
      break;  // MultiplierGate::Init
  }
}

// Returns the signed change in the crowd, not its new size. 7 soldiers times 3 gives 14; 7 divided
// by 2 gives (7 + 1) / 2 - 7 = -3, leaving 4. An empty crowd or a factor of 1 or less gives 0.
int MultiplierGate::Change(int count, int factor, bool divide) {
  if (count <= 0 || factor <= 1) return 0;
  if (divide) return (count + factor - 1) / factor - count;  // rounded up: a divider never empties the crowd
  // Multiplied in 64 bits because a large count times the factor could overflow an int. The cap at
  // kMaxSoldiers then brings the result back into int range.
  const int64_t added = static_cast<int64_t>(count) * (factor - 1);
  return static_cast<int>(std::min<int64_t>(added, PlayerSoldier::kMaxSoldiers));
}

void MultiplierGate::Init(GateType gateType) {
  _gateType = gateType;
  const bool dividing = gateType == GateType::Divide;
  // The two bounds may come in either order and are raised to at least 2, since a factor of 1
  // would change nothing: 5 and 3 give 3 to 5, and 0 and 0 give 2 to 2.
  const int lo = std::max(2, std::min(factorMin, factorMax)), hi = std::max(lo, std::max(factorMin, factorMax));
  amountToOperate = LevelRng(*this).Range(lo, hi + 1);
  eng::Ref<PlayerSoldier> crowd = PlayerSoldier::Instance();
  if (crowd)
    OnGateCollision.push_back([crowd, dividing](int factor) {
      PlayerSoldier* p = crowd.Get();
      if (!p) return;
      // The crowd is counted at the moment of crossing, so gates passed earlier are already
      // reflected. Only the factor was fixed in Init.
      const int change = Change(p->SoldierCount(), factor, dividing);
      if (change > 0) p->InstantiateSoldiers(change);
      if (change < 0) p->RemoveSoldier(-change);
    });
  if (eng::Label* label = GateText()) label->text = (dividing ? "/" : "x") + std::to_string(amountToOperate);
}

// Built-in ranges apply only when both fields are 0 or less. Otherwise the bounds are put in order
// and raised to at least 1: 8 and 3 give 3 to 8, while 0 and 5 give 1 to 5.
std::pair<int, int> Gate::AmountRange(GateType gateType) const {
  if (amountMin <= 0 && amountMax <= 0) return gateType == GateType::Red ? std::pair{kRedMin, kRedMax} : std::pair{kBlueMin, kBlueMax};
  const int lo = std::max(1, std::min(amountMin, amountMax)), hi = std::max(lo, std::max(amountMin, amountMax));
  return {lo, hi};
}

void Gate::RunCallbacks(int value) {
  const auto callbacks = OnGateCollision;  // a callback may destroy this gate's neighbours, never this list
  for (const auto& fn : callbacks) fn(value);
}

// The flag is set before the callbacks run and is not reset, so further contacts before the gate
// is gone have no effect. The value passed is a number of soldiers for Blue and Red, and a factor
// for Multiply and Divide.
void Gate::TriggerEnter(eng::Entity&) {
  if (hasCollided) return;
  hasCollided = true;
  RunCallbacks(amountToOperate);
  SetParticleExplosion();
}

void WeaponGate::TriggerEnter(eng::Entity&) {
  if (hasCollided) return;  // several contacts in the gate's last frame arm the crowd once
  hasCollided = true;
  RunCallbacks(weaponIndex);
  SetParticleExplosion();
}

// Also destroys the gate, so it has to be the last step of a crossing. A Weapon gate matches
// neither colour and gets the sound without a burst.
void Gate::SetParticleExplosion() {
  const bool red = _gateType == GateType::Red || _gateType == GateType::Divide;
  const bool blue = _gateType == GateType::Blue || _gateType == GateType::Multiply;
  const char* effect = red ? "RedGateExplosion" : blue ? "BlueGateExplosion" : nullptr;
  SoundMagr::PlayOnInstance(kGateSound);
  if (effect)
    if (PoolingSystem* pool = PoolingSystem::Instance()) pool->InstantiateAPS(effect, GetTransform().Position() + kBurstOffset);
  GetEngine().Destroy(&GetEntity());
}

// Rounds up, so 2.3 gives 3 gates and 0.1 gives 1. The cap is tested before the cast because
// converting a float beyond the int range is undefined.
int GateManager::GateCount(float amount) {
  if (!(amount > 0)) return 0;  // also not a number
  if (amount >= static_cast<float>(kMaxGates)) return kMaxGates;
  return static_cast<int>(std::ceil(amount));
}

void GateManager::InitiateGates() {
  const int count = GateCount(amountOfGates);
  if (amountOfGates > static_cast<float>(kMaxGates))
    eng::Log::Info("GateManager: " + GetEntity().Path() + " places at most " + std::to_string(kMaxGates) + " gates");
  eng::Engine& engine = GetEngine();
  // Each slot takes one or two draws from this generator. Adding, removing or reordering a draw
  // shifts the choice for the gates that follow.
  eng::Random& rng = LevelRng(*this);
  for (int i = 0; i < count; ++i) {
    const eng::Template* tmpl = nullptr;
    float x = 0;
    // Two even draws decide the slot: half of the slots get the double gate, a quarter the red one
    // and a quarter the blue one.
    if (rng.Range(0, 2) == 1) {
      tmpl = doubleGate.get();
      x = doubleXPosition;
    } else if (rng.Range(0, 2) == 1) {
      tmpl = redGate.get();
      x = rightXPosition;
    } else {
      tmpl = blueGate.get();
      x = leftXPosition;
    }
    if (tmpl) {
      // The height comes from the template itself; only x and z are chosen here.
      const float y = tmpl->Prototype().GetTransform().LocalPosition().y;
      if (eng::Entity* gate = engine.Instantiate(*tmpl, nullptr, {.scene = GetEntity().GetScene()})) {
        gate->GetTransform().SetPosition({x, y, currentZ});
        gate->GetTransform().SetRotation(eng::Quat::Identity());
      }
    }
    // Advances even when the template is missing or nothing was made, so an empty slot keeps its
    // gap: from 20 with a distance of 10, the slots lie at 20, 30 and 40. currentZ is a member, so
    // another call would carry on behind the last slot.
    currentZ += distanceBetweenGates;
  }
}

void Gate::Register(eng::TypeRegistry& types) {
  types.AddEnumType<GateType>("GateType", {{"Blue", 0}, {"Red", 1}, {"Weapon", 2}, {"Multiply", 3}, {"Divide", 4}});
  types.AddComponentType<Gate>("Gate").Field("amountMin", &Gate::amountMin).Field("amountMax", &Gate::amountMax);
  types.AddComponentType<BlueGate>("BlueGate").Base<Gate>();
  types.AddComponentType<RedGate>("RedGate").Base<Gate>();
  types.AddComponentType<WeaponGate>("WeaponGate").Base<Gate>().Field("weaponIndex", &WeaponGate::weaponIndex);
  types.AddComponentType<MultiplierGate>("MultiplierGate")
      .Base<Gate>()
      .Field("factorMin", &MultiplierGate::factorMin)
      .Field("factorMax", &MultiplierGate::factorMax)
      .Field("divide", &MultiplierGate::divide);
}

void GateManager::Register(eng::TypeRegistry& types) {
  types.AddComponentType<GateManager>("GateManager")
      .Field("distanceBetweenGates", &GateManager::distanceBetweenGates)
      .Field("amountOfGates", &GateManager::amountOfGates)
      .Field("leftXPosition", &GateManager::leftXPosition)
      .Field("rightXPosition", &GateManager::rightXPosition)
      .Field("doubleXPosition", &GateManager::doubleXPosition)
      .Field("blueGate", &GateManager::blueGate)
      .Field("redGate", &GateManager::redGate)
      .Field("doubleGate", &GateManager::doubleGate);
}

}  // namespace game
