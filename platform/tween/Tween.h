// The tween module: timed changes of an entity's position, rotation or scale, or of any float
// through a getter and a setter, with easing curves by name, delays, loops, identifiers and
// callbacks. Tweens advance in the engine's animation stage on the engine's float clock.
//
// Rules, all of them relied on by the game:
//   - A tween started in frame F first moves in frame F+1; it never completes inside the call that
//     starts it (a zero-length tween completes in the next animation stage).
//   - The start value is read when the tween first moves (after its delay), so a tween configured
//     right after it is made (ease, delay, loops, callbacks) starts from where its target then is.
//   - Tweens run in the order they were started; two tweens of the same property both write it in
//     every frame, the later one last.
//   - Update and completion callbacks run from the animation stage. Kill and Complete run the
//     kill / completion callbacks inside the call that asks for them.
//   - A tween whose target is destroyed ends silently: no callback runs and nothing is written.
//   - A tween keeps running while its target entity is inactive.
//   - Running tweens allocate nothing per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Module.h"
#include "platform/core/Object.h"
#include "platform/math/Vec.h"

namespace eng {

class Entity;
class Engine;

// Easing curves by their standard names. Each maps the time of a cycle (0..1) to its progress.
enum class Ease : int {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// The curve a tween has unless it is given another one ("the default curve").
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress of `ease` at time t of a cycle; t is clamped to 0..1, and 0 and 1 map to 0 and 1.
float EaseProgress(Ease ease, float t);

// What follows a cycle: start again from the start value, run the cycle backwards, or continue
// from where the cycle ended (each cycle adds the same change again).
enum class LoopKind : int { Restart, Yoyo, Incremental };
// Loop count for a tween that never ends.
inline constexpr int kEndlessLoops = -1;

// How a rotation tween travels to its Euler target: the shortest way (never more than half a
// turn per axis), the full difference of the Euler angles (several turns if it exceeds 360), or
// the target taken as an amount added about the world axes or the local axes.
enum class RotateMode : int { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

enum class Axis : int { X, Y, Z };

struct TweenStore;
struct TweenRecord;

// A handle to one tween. It reads empty once the tween is gone (completed, killed, or its target
// destroyed); the setters then do nothing. Setters return the handle, so a tween is configured in
// one expression: `tweens.LocalMove(e, {0, 0, 0}, 1).SetEase(Ease::OutBack).OnComplete(...)`.
class Tween {
 public:
  Tween() = default;

  bool IsAlive() const;
  explicit operator bool() const { return IsAlive(); }

  Tween& SetEase(Ease ease);
  // Seconds before the first cycle; only before the tween first moves (as SetSpeedBased).
  Tween& SetDelay(float seconds);
  // `count` cycles (kEndlessLoops: forever); a count of 0 counts as 1.
  Tween& SetLoops(int count, LoopKind kind = LoopKind::Restart);
  Tween& SetId(std::string id);
  // The duration given at the start is a speed in units per second (degrees for rotations); the
  // duration of a cycle becomes the distance to travel divided by that speed (zero for a speed
  // that is not positive).
  Tween& SetSpeedBased(bool speedBased = true);
  Tween& OnUpdate(std::function<void()> callback);    // after every step that moved it
  Tween& OnComplete(std::function<void()> callback);  // once, when its last cycle ends
  Tween& OnKill(std::function<void()> callback);      // once, when it goes away (also after completing)

  // Stops the tween where it is (kill callback only), or first jumps to its end value and runs
  // the completion callback when `complete` is set.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }

 private:
  friend class TweenModule;
  Tween(std::weak_ptr<TweenStore> store, uint32_t slot, uint32_t generation)
      : store_(std::move(store)), slot_(slot), generation_(generation) {}
  TweenRecord* Find() const;
  std::weak_ptr<TweenStore> store_;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// The module. Components reach it with `GetEngine().GetModule<TweenModule>()` or `Tweens(engine)`.
class TweenModule : public EngineModule {
 public:
  explicit TweenModule(Engine& engine);
  ~TweenModule() override;

  // Position: world or local, all axes or one.
  Tween Move(Entity& target, Vec3 to, float duration);
  Tween MoveAxis(Entity& target, Axis axis, float to, float duration);
  Tween LocalMove(Entity& target, Vec3 to, float duration);
  Tween LocalMoveAxis(Entity& target, Axis axis, float to, float duration);
  // Rotation to Euler angles in degrees, world or local.
  Tween Rotate(Entity& target, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
  Tween LocalRotate(Entity& target, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
  // Turns the entity (world rotation, the shortest way) to face a world point, with `up` as up.
  Tween LookAt(Entity& target, Vec3 point, float duration, Vec3 up = Vec3::Up());
  // Local scale, uniform or per axis.
  Tween Scale(Entity& target, float to, float duration);
  Tween Scale(Entity& target, Vec3 to, float duration);
  // Any float: read once with `getter` when the tween starts moving, written with `setter` every
  // step. `owner`, if given, is the target: the tween ends silently when it is destroyed and is
  // found by KillTweensOf(owner).
  Tween Value(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
              const Object* owner = nullptr);

  // Kill (or complete, then kill) every tween of a target or with an identifier; the number ended.
  int KillTweensOf(const Object& target, bool complete = false);
  int KillTweensWithId(std::string_view id, bool complete = false);
  int CompleteTweensOf(const Object& target) { return KillTweensOf(target, true); }
  int CompleteTweensWithId(std::string_view id) { return KillTweensWithId(id, true); }

  // Tweens that are alive now (started and not yet gone).
  int AliveCount() const;
  int AliveCountOf(const Object& target) const;

  void RegisterTypes(TypeRegistry& types) override;
  void AnimationStage(Engine& engine, float dt) override;
  void Shutdown(Engine& engine) override;

 private:
  Tween Start(TweenRecord&& record);
  Engine& engine_;
  std::shared_ptr<TweenStore> store_;
};

// The engine's tween module.
TweenModule& Tweens(Engine& engine);

}  // namespace eng
