// Gates: the arithmetic encounters of the track. A blue gate adds 5 to 14 soldiers, a red gate
// takes 1 to 5 away (its label reads "+N" / "-N"), a weapon gate arms the crowd. A gate fires
// once when the crowd runs through it, bursts ("BlueGateExplosion" / "RedGateExplosion" from the
// pool, 1.5 above it) and removes itself. A multiplier gate multiplies or divides the crowd
// ("x2", "x3", "/2"). GateManager places random gates along the track.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/crowd/PhysicsListeners.h"
#include "platform/core/Component.h"
#include "platform/data/Asset.h"

namespace eng {
class Entity;
class Label;
class TypeRegistry;
}  // namespace eng

namespace game {

class PlayerSoldier;

class Gate : public eng::Component, public ITriggerEnter<eng::Entity&> {
 public:
  enum class GateType : int32_t { Blue = 0, Red = 1, Weapon = 2, Multiply = 3, Divide = 4 };

  static constexpr int kBlueMin = 5, kBlueMax = 14;
  static constexpr int kRedMin = 1, kRedMax = 5;

  void TriggerEnter(eng::Entity& other) override;
  virtual void Init(GateType gateType);

  // A level's own range for a blue or red gate's number (both 0: the kind's range); amountMin =
  // amountMax sets it.
  int32_t amountMin = 0;
  int32_t amountMax = 0;
  std::pair<int, int> AmountRange(GateType gateType) const;

  GateType Type() const { return _gateType; }
  int AmountToOperate() const { return amountToOperate; }
  bool HasCollided() const { return hasCollided; }
  eng::Label* GateText() const;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void SetParticleExplosion();
  // Runs every crowd operation of OnGateCollision with `value`.
  void RunCallbacks(int value);

  GateType _gateType = GateType::Blue;
  int32_t amountToOperate = 0;
  std::vector<std::function<void(int)>> OnGateCollision;
  bool hasCollided = false;

 private:
  eng::Ref<PlayerSoldier> _playerSoldier;
  eng::Ref<eng::Label> gateText;
};

class BlueGate : public Gate {
 protected:
  void OnStarted() override { Init(GateType::Blue); }
};

class RedGate : public Gate {
 protected:
  void OnStarted() override { Init(GateType::Red); }
};

class WeaponGate : public Gate {
 public:
  int32_t weaponIndex = 0;  // 0 the axe, 1 the sword
  void TriggerEnter(eng::Entity& other) override;

 protected:
  void OnStarted() override { Init(GateType::Weapon); }
};

// Places `amountOfGates` random gates (a double gate with probability 1/2, else a single red or
// blue one) `distanceBetweenGates` apart from z = 13, once, when it is created. The count is
// rounded up and capped at kMaxGates; a count that is not a number places none. A missing
// template places nothing at its turn but the next gate still moves on.
// Multiplies the crowd by a factor drawn from [factorMin, factorMax] when the gate starts, or with
// `divide` set keeps the crowd's size divided by it (rounded up, so at least one soldier stays). The label reads "x2" or "/2";
// the burst is the blue gate's for a multiplier and the red gate's for a divider. The soldiers
// added or removed are the crowd's own operations, so its limit of soldiers holds.
class MultiplierGate : public Gate {
 public:
  int32_t factorMin = 2;
  int32_t factorMax = 2;
  bool divide = false;

  void Init(GateType gateType) override;
  // How many soldiers the gate adds (positive) or removes (negative) from a crowd of `count`.
  static int Change(int count, int factor, bool divide);

 protected:
  void OnStarted() override { Init(divide ? GateType::Divide : GateType::Multiply); }
};

class GateManager : public eng::Component {
 public:
  static constexpr int kMaxGates = 256;

  float distanceBetweenGates = 0;
  float amountOfGates = 0;
  float leftXPosition = 0;
  float rightXPosition = 0;
  float doubleXPosition = 0;
  float currentZ = 13;
  std::shared_ptr<eng::Template> blueGate;
  std::shared_ptr<eng::Template> redGate;
  std::shared_ptr<eng::Template> doubleGate;

  void InitiateGates();
  // How many gates a count asks for: rounded up, 0 for none or not a number, at most kMaxGates.
  static int GateCount(float amount);

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override { InitiateGates(); }
};

}  // namespace game
