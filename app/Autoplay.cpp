// The autoplay bot: the choice of where to run (a score for each x across the lane against the
// nearest row of gates and walls) and the finger that steers there through the pointer.
#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/crowd/OrthoMovement.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/PlayerSoldier.h"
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
  }
  return 0;
}

}  // namespace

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

  std::vector<Encounter> ahead;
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
  const float target = ChooseTargetX(mode_, at.x, laneMin, laneMax, soldiers, ahead);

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
