// Gates and their placement.
#include "game/track/Gate.h"

#include <cmath>
#include <string>

#include "game/crowd/PlayerSoldier.h"
#include "game/pooling/PoolingSystem.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace game {

namespace {
const eng::Vec3 kBurstOffset{0, 1.5f, 0};
}  // namespace

eng::Label* Gate::GateText() const { return gateText.Get(); }

void Gate::OnCreated() { gateText = GetEntity().FindInDescendants<eng::Label>(false); }

void Gate::Init(GateType gateType) {
  _gateType = gateType;
  _playerSoldier = PlayerSoldier::Instance();
  eng::Ref<PlayerSoldier> crowd = _playerSoldier;
  eng::Random& rng = GetEngine().Rng();
  switch (gateType) {
    case GateType::Blue:
      amountToOperate = rng.Range(kBlueMin, kBlueMax + 1);
      if (crowd) OnGateCollision.push_back([crowd](int n) { if (PlayerSoldier* p = crowd.Get()) p->InstantiateSoldiers(n); });
      if (eng::Label* label = gateText.Get()) label->text = "+" + std::to_string(amountToOperate);
      break;
    case GateType::Red:
      amountToOperate = rng.Range(kRedMin, kRedMax + 1);
      if (crowd) OnGateCollision.push_back([crowd](int n) { if (PlayerSoldier* p = crowd.Get()) p->RemoveSoldier(n); });
      if (eng::Label* label = gateText.Get()) label->text = "-" + std::to_string(amountToOperate);
      break;
    case GateType::Weapon:
      if (crowd) OnGateCollision.push_back([crowd](int n) { if (PlayerSoldier* p = crowd.Get()) p->EnableWeapon(n); });
      break;
  }
}

void Gate::RunCallbacks(int value) {
  const auto callbacks = OnGateCollision;  // a callback may destroy this gate's neighbours, never this list
  for (const auto& fn : callbacks) fn(value);
}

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

void Gate::SetParticleExplosion() {
  const char* effect = _gateType == GateType::Red ? "RedGateExplosion" : _gateType == GateType::Blue ? "BlueGateExplosion" : nullptr;
  if (effect)
    if (PoolingSystem* pool = PoolingSystem::Instance()) pool->InstantiateAPS(effect, GetTransform().Position() + kBurstOffset);
  GetEngine().Destroy(&GetEntity());
}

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
  eng::Random& rng = engine.Rng();
  for (int i = 0; i < count; ++i) {
    const eng::Template* tmpl = nullptr;
    float x = 0;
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
      const float y = tmpl->Prototype().GetTransform().LocalPosition().y;
      if (eng::Entity* gate = engine.Instantiate(*tmpl, nullptr, {.scene = GetEntity().GetScene()})) {
        gate->GetTransform().SetPosition({x, y, currentZ});
        gate->GetTransform().SetRotation(eng::Quat::Identity());
      }
    }
    currentZ += distanceBetweenGates;
  }
}

void Gate::Register(eng::TypeRegistry& types) {
  types.AddEnumType<GateType>("GateType", {{"Blue", 0}, {"Red", 1}, {"Weapon", 2}});
  types.AddComponentType<Gate>("Gate");
  types.AddComponentType<BlueGate>("BlueGate").Base<Gate>();
  types.AddComponentType<RedGate>("RedGate").Base<Gate>();
  types.AddComponentType<WeaponGate>("WeaponGate").Base<Gate>().Field("weaponIndex", &WeaponGate::weaponIndex);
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
