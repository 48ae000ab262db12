// The autoplay bot: the choice of where to run (a score for each x across the lane against the
// nearest row of gates and walls) and the finger that steers there through the pointer.
#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "game/crowd/OrthoMovement.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/Collectables.h"
#include "game/crowd/PlayerSoldier.h"
#include "game/crowd/Soldier.h"
#include "game/track/Gate.h"
#include "game/track/Wall.h"
#include "platform/core/Engine.h"
#include "platform/physics/Bodies.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace app {

namespace {

constexpr float kGateHalfWidth = 1.2f;   // a gate's trigger spans its panel
constexpr float kCrowdHalfWidth = 0.7f;  // how far the crowd's soldiers reach either side of its root
constexpr float kRowDepth = 1.5f;        // encounters this close in z count as one row
constexpr float kLookAhead = 30.0f;      // how far ahead the bot reads the track
constexpr float kCandidateStep = 0.05f;
constexpr float kScreenMargin = 20.0f;   // the finger is lifted and put back down before the edge
constexpr double kControlPause = 3.0;    // seconds between presses of screen controls
// The controls the bot presses for itself: consent, start, next level, retry.
constexpr std::string_view kControls[] = {"OnClickAgree", "OnClickStart", "LoadNextLevel", "ReloadLevel"};

// The first live component of a list, or nullptr.
template <class T>
T* First(const eng::LiveView<T>& live) {
  for (T* t : live) return t;
  return nullptr;
}

// How much `mode` likes the crowd running at x through encounter `e`.
float Score(AutoplayMode mode, float x, int soldiers, const Encounter& e) {
  const bool centred = x >= e.xMin && x <= e.xMax;
  const bool touches = x + kCrowdHalfWidth > e.xMin && x - kCrowdHalfWidth < e.xMax;
  const float offCentre = std::abs(x - 0.5f * (e.xMin + e.xMax));
  using Kind = Encounter::Kind;
  if (mode == AutoplayMode::IntoRed) {
    // Toward red gates and walls even out of the lane's reach: a big crowd spreads past its root.
    if (e.kind == Kind::RedGate) return 200.0f - 10.0f * offCentre;
    if (e.kind == Kind::Wall) return 100.0f + static_cast<float>(e.value) - 10.0f * offCentre;
    if (e.kind == Kind::BlueGate && touches) return -200.0f;
    return 0;
  }
  switch (e.kind) {
    case Kind::BlueGate: return centred ? 100.0f + static_cast<float>(e.value) - 10.0f * offCentre : 0.0f;
    case Kind::WeaponGate: return centred ? 50.0f - 10.0f * offCentre : 0.0f;
    case Kind::RedGate: return touches ? -200.0f - static_cast<float>(e.value) : 0.0f;
    case Kind::Wall:
      if (!touches) return 0;
      return e.value > soldiers ? -1000.0f : -static_cast<float>(e.value);
    case Kind::Multiply:
    case Kind::Divide:
    case Kind::Gem: return 0;  // read by the planner only
  }
  return 0;
}

constexpr float kPlanStep = 0.1f;       // the planner's grid of x across the lane
constexpr float kPlanMargin = 0.15f;    // how far the steering may miss the planned x
constexpr float kPlanLookAhead = 40.0f;  // how far ahead best play reads the track
constexpr float kGemWorth = 0.5f;       // soldiers a gem is worth to the planner
constexpr float kWeaponWorth = 3.0f;
constexpr float kMoveCost = 0.05f;      // per unit of sideways movement
constexpr float kDead = -1e9f;

// How far a crowd of `soldiers` spans either side of its root, from the planner's reach table.
float ReachOf(const PlanInput& in, int soldiers) {
  if (in.reach.empty()) return kCrowdHalfWidth;
  return in.reach[std::min(static_cast<size_t>(std::max(soldiers, 0)), in.reach.size() - 1)];
}

struct PlanRow {
  float z = 0;
  std::vector<Encounter> items;  // nearest first
};

class Planner {
 public:
  explicit Planner(const PlanInput& in) : in_(in) {
    laneMin_ = std::min(in.laneMin, in.laneMax);
    laneMax_ = std::max(in.laneMin, in.laneMax);
    const int steps = static_cast<int>(std::ceil((laneMax_ - laneMin_) / kPlanStep - 1e-3f));
    for (int i = 0; i <= steps; ++i) xs_.push_back(std::min(laneMin_ + static_cast<float>(i) * kPlanStep, laneMax_));
    std::vector<Encounter> ahead = in.ahead;
    std::stable_sort(ahead.begin(), ahead.end(), [](const Encounter& a, const Encounter& b) { return a.z < b.z; });
    for (const Encounter& e : ahead) {
      if (rows_.empty() || e.z > rows_.back().z + kRowDepth) {
        if (static_cast<int>(rows_.size()) == kPlanRows) break;
        rows_.push_back({e.z, {}});
      }
      rows_.back().items.push_back(e);
    }
  }

  // A search over the lane positions row by row: for each row and x on the grid, the best way
  // found to arrive there (most soldiers and bonus, least sideways movement) from any x of the
  // row before that the crowd can get across from in time.
  Plan Run() {
    Plan plan;
    const float here = std::clamp(in_.crowdX, laneMin_, laneMax_);
    plan.targetX = here;
    plan.soldiers = in_.soldiers;
    if (rows_.empty()) return plan;
    const size_t n = xs_.size();
    std::vector<std::vector<State>> states(rows_.size(), std::vector<State>(n));
    State lost;  // the latest loss found, for when nothing survives
    // What a row does to a crowd at one x depends only on the crowd's size: the soldiers left and
    // the bonus gained (multiples of a half, added exactly) are kept per size for the x at hand.
    struct Outcome {
      int soldiers, left;
      float gain;
    };
    std::vector<Outcome> outcomes;
    for (size_t r = 0; r < rows_.size(); ++r) {
      const PlanRow& row = rows_[r];
      for (size_t j = 0; j < n; ++j) {
        State& best = states[r][j];
        outcomes.clear();
        auto shiftLimit = [&](float fromZ) { return in_.shiftPerZ * std::max(row.z - fromZ, 0.0f) + 0.05f; };
        auto consider = [&](const State& from, float fromX, float fromZ, int parent) {
          const float maxShift = shiftLimit(fromZ);
          const float shift = std::abs(xs_[j] - fromX);
          if (shift > maxShift) return;
          auto known = std::find_if(outcomes.begin(), outcomes.end(), [&](const Outcome& o) { return o.soldiers == from.soldiers; });
          if (known == outcomes.end()) {
            float gain = 0;
            const int left = ApplyCautiously(row, xs_[j], Reach(from.soldiers), from.soldiers, gain);
            known = outcomes.insert(outcomes.end(), {from.soldiers, left, gain});
          }
          const int left = known->left;
          const float bonus = from.bonus + known->gain;
          const float moved = from.moved + shift;
          if (left < 0) {
            const float value = kDead + 1e6f * static_cast<float>(r) - kMoveCost * moved;
            if (value > lost.value) lost = {value, 0, 0, moved, parent, static_cast<int>(r), static_cast<int>(j)};
            return;
          }
          const float value = static_cast<float>(left) + bonus - kMoveCost * moved;
          if (value > best.value) best = {value, left, bonus, moved, parent, static_cast<int>(r), static_cast<int>(j)};
        };
        if (r == 0) {
          consider(State{0, in_.soldiers, 0, 0, -1, -1, -1}, here, in_.crowdZ, -1);
        } else {
          // The x of the row before that the crowd can get across from lie around x (the grid rises).
          const float maxShift = shiftLimit(rows_[r - 1].z);
          size_t lo = j, hi = j;
          while (lo > 0 && !(std::abs(xs_[j] - xs_[lo - 1]) > maxShift)) --lo;
          while (hi + 1 < n && !(std::abs(xs_[j] - xs_[hi + 1]) > maxShift)) ++hi;
          for (size_t i = lo; i <= hi; ++i)
            if (states[r - 1][i].Reached()) consider(states[r - 1][i], xs_[i], rows_[r - 1].z, static_cast<int>(i));
        }
      }
    }
    // The deepest row any path survives to, and its best state.
    const State* end = nullptr;
    for (size_t r = rows_.size(); r-- > 0 && !end;)
      for (const State& s : states[r])
        if (s.Reached() && (!end || s.value > end->value)) end = &s;
    if (!end) {
      if (lost.row < 0) return plan;
      plan.survives = false;
      plan.soldiers = 0;
      plan.path.assign(static_cast<size_t>(lost.row) + 1, here);
      plan.path[static_cast<size_t>(lost.row)] = xs_[static_cast<size_t>(lost.cell)];
      for (int r = lost.row - 1, cell = lost.parent; r >= 0 && cell >= 0; --r) {
        plan.path[static_cast<size_t>(r)] = xs_[static_cast<size_t>(cell)];
        cell = states[static_cast<size_t>(r)][static_cast<size_t>(cell)].parent;
      }
      plan.targetX = plan.path.front();
      return plan;
    }
    plan.survives = end->row + 1 == static_cast<int>(rows_.size());
    plan.soldiers = end->soldiers;
    plan.path.assign(static_cast<size_t>(end->row) + 1, here);
    for (const State* s = end; s;) {
      plan.path[static_cast<size_t>(s->row)] = xs_[static_cast<size_t>(s->cell)];
      s = s->row > 0 && s->parent >= 0 ? &states[static_cast<size_t>(s->row - 1)][static_cast<size_t>(s->parent)] : nullptr;
    }
    plan.targetX = plan.path.front();
    return plan;
  }

 private:
  struct State {
    float value = -1e30f;
    int soldiers = 0;
    float bonus = 0;
    float moved = 0;
    int parent = -1;  // the cell of the row before
    int row = -1, cell = -1;
    bool Reached() const { return row >= 0; }
  };

  float Reach(int soldiers) const { return ReachOf(in_, soldiers); }

  // The crowd of `soldiers` after running at x through `row`; `bonus` gains gems and weapons.
  // Returns the soldiers left (a crowd of none runs on, and a gate can still add to it), or -1
  // when the crowd is lost at a wall with more hit points than it has soldiers.
  static int Apply(const PlanRow& row, float x, float reach, int soldiers, float& bonus) {
    using Kind = Encounter::Kind;
    for (const Encounter& e : row.items) {
      if (!(x + reach > e.xMin && x - reach < e.xMax)) continue;
      switch (e.kind) {
        case Kind::BlueGate: soldiers += e.value; break;
        case Kind::RedGate: soldiers = std::max(0, soldiers - e.value); break;
        case Kind::Multiply:
        case Kind::Divide: soldiers += game::MultiplierGate::Change(soldiers, e.value, e.kind == Kind::Divide); break;
        case Kind::Wall:
          if (soldiers < e.value) return -1;
          soldiers -= e.value;
          break;
        case Kind::WeaponGate: bonus += kWeaponWorth; break;
        case Kind::Gem: bonus += kGemWorth; break;
      }
      soldiers = std::min(soldiers, game::PlayerSoldier::kMaxSoldiers);
    }
    return soldiers;
  }

  // The worst outcome within kPlanMargin of x: the steering does not hit its target exactly, so
  // a path along the edge of a gate counts as the worse side of that edge. The formation's outer
  // soldiers do not always touch what they overlap (new soldiers are still gliding to their
  // slots), so a path counts as the worse of the formation's reach and the narrowest one.
  int ApplyCautiously(const PlanRow& row, float x, float reach, int soldiers, float& bonus) const {
    int worst = 0;
    float worstBonus = 0;
    bool first = true;
    const float narrowest = in_.reach.empty() ? reach : std::min(reach, in_.reach.front());
    for (const float r : {reach, narrowest})
      for (const float dx : {0.0f, -kPlanMargin, kPlanMargin}) {
        float b = bonus;
        const int left = Apply(row, std::clamp(x + dx, laneMin_, laneMax_), r, soldiers, b);
        if (left < 0) return -1;
        if (first || static_cast<float>(left) + b < static_cast<float>(worst) + worstBonus) {
          worst = left;
          worstBonus = b;
        }
        first = false;
      }
    bonus = worstBonus;
    return worst;
  }

  const PlanInput& in_;
  float laneMin_ = 0, laneMax_ = 0;
  std::vector<float> xs_;
  std::vector<PlanRow> rows_;
};

}  // namespace

Plan PlanBestPath(const PlanInput& input) { return Planner(input).Run(); }

float ChooseTargetX(AutoplayMode mode, float crowdX, float laneMin, float laneMax, int soldiers,
                    const std::vector<Encounter>& ahead) {
  if (laneMin > laneMax) std::swap(laneMin, laneMax);
  const float here = std::clamp(crowdX, laneMin, laneMax);
  if (ahead.empty()) return here;
  float nearest = ahead.front().z;
  for (const Encounter& e : ahead) nearest = std::min(nearest, e.z);
  float best = here, bestScore = -1e30f;
  const int steps = static_cast<int>(std::floor((laneMax - laneMin) / kCandidateStep));
  for (int i = 0; i <= steps + 1; ++i) {
    const float x = std::min(laneMin + static_cast<float>(i) * kCandidateStep, laneMax);
    float score = -0.1f * std::abs(x - here);  // ties: stay near where the crowd is
    for (const Encounter& e : ahead)
      if (e.z <= nearest + kRowDepth) score += Score(mode, x, soldiers, e);
    if (score > bestScore) {
      bestScore = score;
      best = x;
    }
  }
  return best;
}

Autoplay::Autoplay(eng::Engine& engine, AutoplayMode mode, bool pressControls)
    : engine_(engine), mode_(mode), pressControls_(pressControls) {}

void Autoplay::Run() {
  if (pressedControl_) {
    engine_.Pointer().PushUp(*pressedControl_);
    pressedControl_.reset();
  }
  Steer();
  if (pressControls_ && !finger_) PressControls();
}

void Autoplay::PressControls() {
  if (engine_.Time() < nextControlPress_) return;
  nextControlPress_ = engine_.Time() + 0.5;
  for (eng::Control* control : engine_.Live<eng::Control>()) {
    if (!control->IsInteractable()) continue;
    for (const auto& binding : control->onPress)
      if (std::find(std::begin(kControls), std::end(kControls), binding.operation) != std::end(kControls))
        if (const auto* area = control->GetEntity().Get<eng::RectArea>()) {
          // As a person would, only a control that is not covered (by a cover still fading out).
          if (eng::ControlAt(engine_, area->ScreenCenter(engine_.ScreenSize())) != control) continue;
          pressedControl_ = area->ScreenCenter(engine_.ScreenSize());
          engine_.Pointer().PushDown(*pressedControl_);
          nextControlPress_ = engine_.Time() + kControlPause;
          return;
        }
  }
}

game::PlayerMovement* Autoplay::Movement() {
  // The crowd's movement switches itself off when the crowd stops at the end or in a portal; it is
  // still the crowd to watch while its entity is active.
  if (game::PlayerMovement* live = First(engine_.Live<game::PlayerMovement>())) movement_ = live;
  game::PlayerMovement* kept = movement_.Get();
  return kept && kept->GetEntity().ActiveInHierarchy() ? kept : nullptr;
}

void Autoplay::Release() {
  if (finger_) engine_.Pointer().PushUp(*finger_);
  finger_.reset();
}

float Autoplay::PlanTarget(const game::PlayerMovement& movement, float laneMin, float laneMax, int soldiers) {
  const eng::Vec3 at = movement.GetTransform().Position();
  PlanInput in;
  in.crowdX = at.x;
  in.crowdZ = at.z;
  in.laneMin = laneMin;
  in.laneMax = laneMax;
  in.soldiers = soldiers;

  // The formation's reach for each count, from the live slots: the outermost slot among the first
  // n, plus a soldier's capsule radius.
  float soldierRadius = 0.15f;
  if (const game::PlayerSoldier* crowd = First(engine_.Live<game::PlayerSoldier>())) {
    for (const auto& s : crowd->soldiers)
      if (const game::Soldier* soldier = s.Get())
        if (const auto* capsule = soldier->GetEntity().Get<eng::CapsuleCollider>()) {
          soldierRadius = capsule->Radius();
          break;
        }
    // The crowd root's own box touches what it runs through too, whatever the formation's width.
    float rootHalf = 0;
    if (const auto* box = movement.GetEntity().Get<eng::BoxCollider>())
      rootHalf = 0.5f * box->Size().x * std::abs(movement.GetTransform().LossyScale().x);
    in.reach.push_back(std::max(soldierRadius, rootHalf));
    float widest = 0;
    for (const auto& slotRef : crowd->allGrids) {
      if (const game::GridItem* slot = slotRef.Get())
        widest = std::max(widest, std::abs(slot->GetTransform().Position().x - at.x));
      in.reach.push_back(std::max(widest + soldierRadius, rootHalf));
    }
  }

  auto isAhead = [&](float z) { return z > at.z - 0.5f && z < at.z + kPlanLookAhead; };
  float nearestRow = 1e9f;  // the nearest gate or wall ahead, where it stands
  using Type = game::Gate::GateType;
  for (game::Gate* gate : gates_.Get(engine_)) {
    const eng::Vec3 p = gate->GetTransform().Position();
    if (gate->HasCollided() || !gate->GetEntity().ActiveInHierarchy() || !isAhead(p.z)) continue;
    Encounter::Kind kind = Encounter::Kind::WeaponGate;
    switch (gate->Type()) {
      case Type::Blue: kind = Encounter::Kind::BlueGate; break;
      case Type::Red: kind = Encounter::Kind::RedGate; break;
      case Type::Weapon: kind = Encounter::Kind::WeaponGate; break;
      case Type::Multiply: kind = Encounter::Kind::Multiply; break;
      case Type::Divide: kind = Encounter::Kind::Divide; break;
    }
    // The trigger's half width across the track: a capsule along x spans half its height.
    float half = kGateHalfWidth;
    if (const auto* capsule = gate->GetEntity().Get<eng::CapsuleCollider>())
      half = std::max(0.5f * capsule->Height(), capsule->Radius()) * std::abs(gate->GetTransform().LossyScale().x);
    in.ahead.push_back({kind, p.x - half, p.x + half, p.z, gate->AmountToOperate()});
    nearestRow = std::min(nearestRow, p.z);
  }
  // How far the formation reaches from its root now (in z as across): a wall is beside the crowd
  // until the last soldiers have run past its far face.
  const float reachNow = ReachOf(in, soldiers);
  for (game::Wall* wall : walls_.Get(engine_)) {
    const eng::Vec3 p = wall->GetTransform().Position();
    if (wall->HasExploded()) continue;
    const auto* box = wall->GetEntity().Get<eng::BoxCollider>();
    const eng::Vec3 scale = wall->GetTransform().LossyScale();
    float half = box ? 0.5f * box->Size().x : 1.0f;
    const float farZ = p.z + (box ? 0.5f * box->Size().z * std::abs(scale.z) : 0.0f);
    float z = p.z;
    // The fight starts where the crowd meets the wall's trigger, which reaches ahead of its box.
    if (const auto* trigger = wall->GetEntity().Get<eng::CapsuleCollider>(); trigger && trigger->IsTrigger()) {
      half = std::max(half, trigger->Radius() * std::max(std::abs(scale.x), std::abs(scale.y)));
      z = std::min(z, p.z + (trigger->Center().z - 0.5f * trigger->Height()) * std::abs(scale.z));
    }
    // A wall the crowd is passing beside still counts, as a row where it is now: a soldier that
    // touches its side starts the fight, so the crowd keeps clear of it until it is past.
    const bool beside = at.z >= z - 0.5f && at.z < farZ + reachNow;
    if (!isAhead(z) && !beside) continue;
    in.ahead.push_back({Encounter::Kind::Wall, p.x - half, p.x + half, std::max(z, at.z), wall->wallHp});
    nearestRow = std::min(nearestRow, p.z);
  }
  for (game::CollectableBase* gem : gems_.Get(engine_)) {
    if (gem->IsCollected() || !gem->GetEntity().ActiveInHierarchy()) continue;
    const eng::Vec3 p = gem->GetTransform().Position();
    if (!isAhead(p.z)) continue;
    const auto* sphere = gem->GetEntity().Get<eng::SphereCollider>();
    const float r = sphere ? sphere->Radius() : 0.5f;
    in.ahead.push_back({Encounter::Kind::Gem, p.x - r, p.x + r, p.z, 1});
  }
  const float planned = PlanBestPath(in).targetX;
  if (mistakeRow_ < 0) return planned;
  if (nearestRow < 1e9f && nearestRow > rowZ_ + kRowDepth) {
    rowZ_ = nearestRow;
    ++rowIndex_;
  }
  if (rowIndex_ != mistakeRow_) return planned;
  return planned < 0.5f * (laneMin + laneMax) ? laneMax : laneMin;  // the other side
}

void Autoplay::Steer() {
  game::PlayerMovement* movement = Movement();
  if (!movement || movement->isStopped) {
    Release();
    haveZ_ = false;
    return;
  }
  const eng::Vec3 at = movement->GetTransform().Position();
  const bool running = haveZ_ && at.z > lastZ_ + 1e-4f;
  lastZ_ = at.z;
  haveZ_ = true;
  if (!running) {
    Release();
    return;
  }
  const bool left = movement->movementType == game::MovementType::Left;
  const float laneMin = left ? movement->clampXLeftMin : movement->clampXRightMin;
  const float laneMax = left ? movement->clampXLeftMax : movement->clampXRightMax;
  const game::PlayerSoldier* crowd = First(engine_.Live<game::PlayerSoldier>());
  const int soldiers = crowd ? crowd->SoldierCount() : 0;

  std::vector<Encounter>& ahead = ahead_;  // kept across frames, so steering allocates nothing
  ahead.clear();
  if (mode_ != AutoplayMode::Best) {
    auto isAhead = [&](float z) { return z > at.z - 0.5f && z < at.z + kLookAhead; };
    for (game::Gate* gate : gates_.Get(engine_)) {
      const eng::Vec3 p = gate->GetTransform().Position();
      if (gate->HasCollided() || !isAhead(p.z)) continue;
      using Type = game::Gate::GateType;
      const Encounter::Kind kind = gate->Type() == Type::Blue  ? Encounter::Kind::BlueGate
                                   : gate->Type() == Type::Red ? Encounter::Kind::RedGate
                                                               : Encounter::Kind::WeaponGate;
      ahead.push_back({kind, p.x - kGateHalfWidth, p.x + kGateHalfWidth, p.z, gate->AmountToOperate()});
    }
    for (game::Wall* wall : walls_.Get(engine_)) {
      const eng::Vec3 p = wall->GetTransform().Position();
      if (wall->HasExploded() || !isAhead(p.z)) continue;
      const auto* box = wall->GetEntity().Get<eng::BoxCollider>();
      const float half = box ? 0.5f * box->Size().x : 1.0f;
      ahead.push_back({Encounter::Kind::Wall, p.x - half, p.x + half, p.z, wall->wallHp});
    }
  }
  const float target = mode_ == AutoplayMode::Best ? PlanTarget(*movement, laneMin, laneMax, soldiers)
                                                    : ChooseTargetX(mode_, at.x, laneMin, laneMax, soldiers, ahead);

  // The crowd's x grows by the drag delta (finger world point minus an anchor that closes a
  // third of the gap each 1/60 s frame) times swipeSpeed, so a finger moved by W world units
  // moves the crowd by about 3 W; the delta still pending (about 2 more times the current one)
  // is counted as already on its way. Half of the rest is asked for each frame.
  const game::OrthoMovement* ortho = First(engine_.Live<game::OrthoMovement>());
  const float pending = ortho ? 2.0f * ortho->GetDirection().x * movement->swipeSpeed : 0.0f;
  const float swipe = std::abs(movement->swipeSpeed) > 1e-3f ? movement->swipeSpeed : 1.0f;
  const float worldStep = 0.5f * (target - at.x - pending) / (3.0f * swipe);
  float orthoSize = 5;
  for (const eng::Camera* camera : engine_.Live<eng::Camera>())
    if (camera->orthographic) orthoSize = camera->orthographicSize;
  const eng::Vec2 screen = engine_.ScreenSize();
  const float pixelsPerUnit = screen.y / (2.0f * std::max(orthoSize, 1e-3f));
  const float dx = std::clamp(worldStep * pixelsPerUnit, -40.0f, 40.0f);

  if (!finger_) {
    finger_ = screen * 0.5f;
    engine_.Pointer().PushDown(*finger_);
    return;
  }
  eng::Vec2 next = *finger_ + eng::Vec2{dx, 0};
  if (next.x < kScreenMargin || next.x > screen.x - kScreenMargin) {
    Release();  // put down again at the centre in the next frame
    return;
  }
  if (std::abs(dx) < 0.01f) return;
  finger_ = next;
  engine_.Pointer().PushMove(next);
}

}  // namespace app
