// The tween module: tween records kept in reusable slots, stepped in start order in the animation
// stage; the easing curves come from tweeny's easing functions, evaluated on 0..1 only.
#include "platform/tween/Tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"

namespace eng {

// ---------------------------------------------------------------- curves

float EaseProgress(Ease ease, float t) {
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  if (t >= 1.0f) return 1.0f;
  using e = tweeny::easing;
  switch (ease) {
    case Ease::Linear: return e::linear.run(t, 0.0f, 1.0f);
    case Ease::InSine: return e::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::OutSine: return e::sinusoidalOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine: return e::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuad: return e::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuad: return e::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad: return e::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::InCubic: return e::cubicIn.run(t, 0.0f, 1.0f);
    case Ease::OutCubic: return e::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCubic: return e::cubicInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuart: return e::quarticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuart: return e::quarticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuart: return e::quarticInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuint: return e::quinticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuint: return e::quinticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuint: return e::quinticInOut.run(t, 0.0f, 1.0f);
    case Ease::InExpo: return e::exponentialIn.run(t, 0.0f, 1.0f);
    case Ease::OutExpo: return e::exponentialOut.run(t, 0.0f, 1.0f);
    case Ease::InOutExpo: return e::exponentialInOut.run(t, 0.0f, 1.0f);
    case Ease::InCirc: return e::circularIn.run(t, 0.0f, 1.0f);
    case Ease::OutCirc: return e::circularOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCirc: return e::circularInOut.run(t, 0.0f, 1.0f);
    case Ease::InBack: return e::backIn.run(t, 0.0f, 1.0f);
    case Ease::OutBack: return e::backOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBack: return e::backInOut.run(t, 0.0f, 1.0f);
    case Ease::InElastic: return e::elasticIn.run(t, 0.0f, 1.0f);
    case Ease::OutElastic: return e::elasticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutElastic: return e::elasticInOut.run(t, 0.0f, 1.0f);
    case Ease::InBounce: return e::bounceIn.run(t, 0.0f, 1.0f);
    case Ease::OutBounce: return e::bounceOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBounce: return e::bounceInOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

// ---------------------------------------------------------------- records

struct TweenRecord {
  enum class Kind { Move, MoveAxis, LocalMove, LocalMoveAxis, Rotate, LocalRotate, LookAt, Scale, Value };
  Kind kind = Kind::Value;
  uint32_t generation = 0;
  bool alive = false;
  bool started = false;      // the start value has been read
  uint64_t madeInFrame = 0;  // it first moves in a later frame
  Ref<Object> target;
  bool hasTarget = false;
  Axis axis = Axis::X;
  RotateMode mode = RotateMode::Fast;
  Vec3 to{};  // the end value as given (a float in x)
  Vec3 up = Vec3::Up();

  // The current cycle runs from a to b (vectors, Euler angles, floats in x) or from qa to qb.
  Vec3 a{}, b{};
  Quat qa, qb;

  float duration = 0;  // or a speed, when speedBased
  bool speedBased = false;
  float cycleDuration = 0;
  Ease ease = kDefaultEase;
  float delayLeft = 0;
  int loops = 1;
  LoopKind loopKind = LoopKind::Restart;
  int cycle = 0;
  double cycleTime = 0;  // seconds into the current cycle (double: sums of many frame times)
  std::string id;

  std::function<float()> getter;
  std::function<void(float)> setter;
  std::function<void()> onUpdate, onComplete, onKill;

  Entity* TargetEntity() const { return static_cast<Entity*>(target.Get()); }
  bool TargetGone() const { return hasTarget && !target; }
  bool IsRotation() const { return kind == Kind::Rotate || kind == Kind::LocalRotate || kind == Kind::LookAt; }
  bool UsesQuats() const {
    return kind == Kind::LookAt || (IsRotation() && mode != RotateMode::FastBeyond360);
  }
};

struct TweenStore {
  std::vector<std::unique_ptr<TweenRecord>> slots;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> order;  // slots in start order; dead ones are dropped at the end of a stage
};

namespace {

Quat Scaled(Quat q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
Quat Added(Quat a, Quat b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

// Spherical interpolation the shortest way; t outside 0..1 extrapolates along the same arc.
Quat Slerp(Quat a, Quat b, float t) {
  float d = Dot(a, b);
  if (d < 0) {
    b = Scaled(b, -1);
    d = -d;
  }
  if (d > 0.9995f) return Added(Scaled(a, 1 - t), Scaled(b, t)).Normalized();
  const float theta = std::acos(std::min(d, 1.0f));
  const float s = std::sin(theta);
  return Added(Scaled(a, std::sin((1 - t) * theta) / s), Scaled(b, std::sin(t * theta) / s)).Normalized();
}

float AngleBetween(Quat a, Quat b) {
  const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * 57.29577951f;
}

float Component(Vec3 v, Axis axis) { return axis == Axis::X ? v.x : axis == Axis::Y ? v.y : v.z; }
Vec3 WithComponent(Vec3 v, Axis axis, float value) {
  (axis == Axis::X ? v.x : axis == Axis::Y ? v.y : v.z) = value;
  return v;
}

// Reads the start value and fixes the first cycle and its duration.
void Begin(TweenRecord& r) {
  r.started = true;
  using K = TweenRecord::Kind;
  Entity* e = r.kind == K::Value ? nullptr : r.TargetEntity();  // a value tween's owner may be any object
  float distance = 0;
  switch (r.kind) {
    case K::Move: r.a = e->GetTransform().Position(); r.b = r.to; break;
    case K::LocalMove: r.a = e->GetTransform().LocalPosition(); r.b = r.to; break;
    case K::MoveAxis: r.a = {Component(e->GetTransform().Position(), r.axis), 0, 0}; r.b = {r.to.x, 0, 0}; break;
    case K::LocalMoveAxis:
      r.a = {Component(e->GetTransform().LocalPosition(), r.axis), 0, 0};
      r.b = {r.to.x, 0, 0};
      break;
    case K::Scale: r.a = e->GetTransform().LocalScale(); r.b = r.to; break;
    case K::Value: r.a = {r.getter ? r.getter() : 0.0f, 0, 0}; r.b = {r.to.x, 0, 0}; break;
    case K::Rotate:
    case K::LocalRotate: {
      const Quat start = r.kind == K::Rotate ? e->GetTransform().Rotation() : e->GetTransform().LocalRotation();
      r.qa = start;
      switch (r.mode) {
        case RotateMode::Fast: r.qb = Quat::FromEuler(r.to); distance = AngleBetween(r.qa, r.qb); break;
        case RotateMode::FastBeyond360: r.a = start.ToEuler(); r.b = r.to; break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd: r.b = r.to; distance = r.to.Length(); break;
      }
      break;
    }
    case K::LookAt: {
      r.qa = e->GetTransform().Rotation();
      r.qb = Quat::LookRotation(r.to - e->GetTransform().Position(), r.up);
      distance = AngleBetween(r.qa, r.qb);
      break;
    }
  }
  if (!r.UsesQuats()) distance = (r.b - r.a).Length();
  if (r.speedBased) r.cycleDuration = r.duration > 0 ? distance / r.duration : 0;
  else r.cycleDuration = std::max(r.duration, 0.0f);
}

// The rotation an add-mode tween has reached at progress p of its cycle.
Quat AddedRotation(const TweenRecord& r, float p) {
  const Quat amount = Quat::FromEuler(r.b * p);
  return r.mode == RotateMode::WorldAxisAdd ? amount * r.qa : r.qa * amount;
}

// Writes the value at progress p (the eased time) of the current cycle.
void Apply(TweenRecord& r, float p) {
  using K = TweenRecord::Kind;
  if (r.kind == K::Value) {
    if (r.setter) r.setter(r.a.x + (r.b.x - r.a.x) * p);
    return;
  }
  Transform& t = r.TargetEntity()->GetTransform();
  const Vec3 v = LerpUnclamped(r.a, r.b, p);
  switch (r.kind) {
    case K::Move: t.SetPosition(v); break;
    case K::LocalMove: t.SetLocalPosition(v); break;
    case K::MoveAxis: t.SetPosition(WithComponent(t.Position(), r.axis, v.x)); break;
    case K::LocalMoveAxis: t.SetLocalPosition(WithComponent(t.LocalPosition(), r.axis, v.x)); break;
    case K::Scale: t.SetLocalScale(v); break;
    case K::Rotate:
    case K::LocalRotate: {
      Quat q;
      switch (r.mode) {
        case RotateMode::Fast: q = Slerp(r.qa, r.qb, p); break;
        case RotateMode::FastBeyond360: q = Quat::FromEuler(v); break;
        default: q = AddedRotation(r, p); break;
      }
      if (r.kind == K::Rotate) t.SetRotation(q);
      else t.SetLocalRotation(q);
      break;
    }
    case K::LookAt: t.SetRotation(Slerp(r.qa, r.qb, p)); break;
    case K::Value: break;
  }
}

// Progress of the current cycle at its current time, run backwards on the odd cycles of a yoyo.
float Progress(const TweenRecord& r) {
  const float time = r.cycleDuration > 0 ? static_cast<float>(r.cycleTime / r.cycleDuration) : 1.0f;
  const bool backwards = r.loopKind == LoopKind::Yoyo && r.cycle % 2 == 1;
  return EaseProgress(r.ease, backwards ? 1.0f - time : time);
}

// Moves on to the next cycle; an incremental loop continues from where the last one ended.
void NextCycle(TweenRecord& r) {
  ++r.cycle;
  if (r.loopKind != LoopKind::Incremental) return;
  if (r.IsRotation() && (r.mode == RotateMode::WorldAxisAdd || r.mode == RotateMode::LocalAxisAdd)) {
    r.qa = AddedRotation(r, 1.0f);
  } else if (r.UsesQuats()) {
    const Quat step = r.qb * r.qa.Inverse();
    r.qa = r.qb;
    r.qb = (step * r.qb).Normalized();
  } else {
    const Vec3 change = r.b - r.a;
    r.a = r.b;
    r.b = r.b + change;
  }
}

// A cycle that is this close to its end has ended: frame times summed up never quite reach a
// duration they should meet exactly.
constexpr double kTimeTolerance = 1e-6;

bool LastCycle(const TweenRecord& r) { return r.loops != kEndlessLoops && r.cycle + 1 >= r.loops; }

// Advances the time of a started tween by dt; true when its last cycle has ended.
bool Advance(TweenRecord& r, float dt) {
  if (r.cycleDuration <= 0) {
    // A zero-length cycle ends in the step it runs: a finite tween ends at once at the end of its
    // last cycle, an endless one runs one cycle per step. cycleTime > 0 marks the cycle as run.
    if (r.loops == kEndlessLoops) {
      if (r.cycleTime > 0) NextCycle(r);
      r.cycleTime = 1;
      return false;
    }
    while (!LastCycle(r)) NextCycle(r);
    r.cycleTime = 1;
    return true;
  }
  r.cycleTime += dt;
  while (r.cycleTime + kTimeTolerance >= r.cycleDuration) {
    if (LastCycle(r)) {
      r.cycleTime = r.cycleDuration;
      return true;
    }
    r.cycleTime = std::max(0.0, r.cycleTime - r.cycleDuration);
    NextCycle(r);
  }
  return false;
}

// Puts a tween at the end of its last cycle (or, for an endless one, of the current cycle).
void JumpToEnd(TweenRecord& r) {
  if (!r.started) Begin(r);
  while (!LastCycle(r) && r.loops != kEndlessLoops) NextCycle(r);
  r.cycleTime = r.cycleDuration > 0 ? r.cycleDuration : 1;
  Apply(r, Progress(r));
}

// Ends a live tween: completion first when asked (and its target is still there), then the kill
// callback. The record stays in its slot until the end of the next animation stage, so a callback
// that is running right now is never destroyed under itself.
void End(TweenRecord& r, bool complete) {
  if (!r.alive) return;
  r.alive = false;
  if (r.TargetGone()) return;
  if (complete) {
    JumpToEnd(r);
    if (r.onComplete) r.onComplete();
  }
  if (r.onKill) r.onKill();
}

}  // namespace

// ---------------------------------------------------------------- handle

TweenRecord* Tween::Find() const {
  auto store = store_.lock();
  if (!store || slot_ >= store->slots.size()) return nullptr;
  TweenRecord* r = store->slots[slot_].get();
  if (r->generation != generation_ || !r->alive || r->TargetGone()) return nullptr;
  return r;
}

bool Tween::IsAlive() const { return Find() != nullptr; }

Tween& Tween::SetEase(Ease ease) {
  if (TweenRecord* r = Find()) r->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (TweenRecord* r = Find(); r && !r->started) r->delayLeft = std::max(seconds, 0.0f);
  return *this;
}
Tween& Tween::SetLoops(int count, LoopKind kind) {
  if (TweenRecord* r = Find()) {
    r->loops = count < 0 ? kEndlessLoops : std::max(count, 1);
    r->loopKind = kind;
  }
  return *this;
}
Tween& Tween::SetId(std::string id) {
  if (TweenRecord* r = Find()) r->id = std::move(id);
  return *this;
}
Tween& Tween::SetSpeedBased(bool speedBased) {
  if (TweenRecord* r = Find(); r && !r->started) r->speedBased = speedBased;
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (TweenRecord* r = Find()) r->onUpdate = std::move(callback);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenRecord* r = Find()) r->onComplete = std::move(callback);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> callback) {
  if (TweenRecord* r = Find()) r->onKill = std::move(callback);
  return *this;
}
void Tween::Kill(bool complete) {
  if (TweenRecord* r = Find()) End(*r, complete);
}

// ---------------------------------------------------------------- module

TweenModule::TweenModule(Engine& engine) : engine_(engine), store_(std::make_shared<TweenStore>()) {}
TweenModule::~TweenModule() = default;

TweenModule& Tweens(Engine& engine) { return engine.GetModule<TweenModule>(); }

Tween TweenModule::Start(TweenRecord&& record) {
  TweenStore& s = *store_;
  uint32_t slot;
  if (!s.freeSlots.empty()) {
    slot = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(s.slots.size());
    s.slots.push_back(std::make_unique<TweenRecord>());
  }
  TweenRecord& r = *s.slots[slot];
  const uint32_t generation = r.generation;
  r = std::move(record);
  r.generation = generation;
  r.alive = true;
  r.madeInFrame = engine_.FrameCount();
  s.order.push_back(slot);
  return Tween(store_, slot, generation);
}

namespace {
TweenRecord EntitySpec(TweenRecord::Kind kind, Entity& target, Vec3 to, float duration) {
  TweenRecord r;
  r.kind = kind;
  r.target = Ref<Object>(&target);
  r.hasTarget = true;
  r.to = to;
  r.duration = duration;
  return r;
}
}  // namespace

Tween TweenModule::Move(Entity& target, Vec3 to, float duration) {
  return Start(EntitySpec(TweenRecord::Kind::Move, target, to, duration));
}
Tween TweenModule::LocalMove(Entity& target, Vec3 to, float duration) {
  return Start(EntitySpec(TweenRecord::Kind::LocalMove, target, to, duration));
}
Tween TweenModule::MoveAxis(Entity& target, Axis axis, float to, float duration) {
  TweenRecord r = EntitySpec(TweenRecord::Kind::MoveAxis, target, {to, 0, 0}, duration);
  r.axis = axis;
  return Start(std::move(r));
}
Tween TweenModule::LocalMoveAxis(Entity& target, Axis axis, float to, float duration) {
  TweenRecord r = EntitySpec(TweenRecord::Kind::LocalMoveAxis, target, {to, 0, 0}, duration);
  r.axis = axis;
  return Start(std::move(r));
}
Tween TweenModule::Rotate(Entity& target, Vec3 euler, float duration, RotateMode mode) {
  TweenRecord r = EntitySpec(TweenRecord::Kind::Rotate, target, euler, duration);
  r.mode = mode;
  return Start(std::move(r));
}
Tween TweenModule::LocalRotate(Entity& target, Vec3 euler, float duration, RotateMode mode) {
  TweenRecord r = EntitySpec(TweenRecord::Kind::LocalRotate, target, euler, duration);
  r.mode = mode;
  return Start(std::move(r));
}
Tween TweenModule::LookAt(Entity& target, Vec3 point, float duration, Vec3 up) {
  TweenRecord r = EntitySpec(TweenRecord::Kind::LookAt, target, point, duration);
  r.up = up;
  return Start(std::move(r));
}
Tween TweenModule::Scale(Entity& target, float to, float duration) {
  return Start(EntitySpec(TweenRecord::Kind::Scale, target, {to, to, to}, duration));
}
Tween TweenModule::Scale(Entity& target, Vec3 to, float duration) {
  return Start(EntitySpec(TweenRecord::Kind::Scale, target, to, duration));
}
Tween TweenModule::Value(std::function<float()> getter, std::function<void(float)> setter, float to,
                         float duration, const Object* owner) {
  TweenRecord r;
  r.kind = TweenRecord::Kind::Value;
  r.getter = std::move(getter);
  r.setter = std::move(setter);
  r.to = {to, 0, 0};
  r.duration = duration;
  if (owner) {
    r.target = Ref<Object>(const_cast<Object*>(owner));
    r.hasTarget = true;
  }
  return Start(std::move(r));
}

namespace {
template <class Match>
int EndMatching(TweenStore& s, bool complete, Match&& match) {
  int ended = 0;
  // Callbacks may start tweens (appended to the order) or end others; walk by index, as it stood.
  const size_t n = s.order.size();
  for (size_t i = 0; i < n; ++i) {
    TweenRecord& r = *s.slots[s.order[i]];
    if (!r.alive || !match(r)) continue;
    if (!r.TargetGone()) ++ended;
    End(r, complete);
  }
  return ended;
}
}  // namespace

int TweenModule::KillTweensOf(const Object& target, bool complete) {
  return EndMatching(*store_, complete, [&](const TweenRecord& r) { return r.target.Get() == &target; });
}

int TweenModule::KillTweensWithId(std::string_view id, bool complete) {
  return EndMatching(*store_, complete, [&](const TweenRecord& r) { return r.id == id; });
}

int TweenModule::AliveCount() const {
  int n = 0;
  for (uint32_t slot : store_->order) {
    const TweenRecord& r = *store_->slots[slot];
    n += r.alive && !r.TargetGone();
  }
  return n;
}

int TweenModule::AliveCountOf(const Object& target) const {
  int n = 0;
  for (uint32_t slot : store_->order) {
    const TweenRecord& r = *store_->slots[slot];
    n += r.alive && !r.TargetGone() && r.target.Get() == &target;
  }
  return n;
}

void TweenModule::AnimationStage(Engine& engine, float dt) {
  TweenStore& s = *store_;
  const uint64_t frame = engine.FrameCount();
  const size_t n = s.order.size();  // tweens started by callbacks of this stage wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    TweenRecord& r = *s.slots[s.order[i]];
    if (!r.alive || r.madeInFrame >= frame) continue;
    if (r.TargetGone()) {
      r.alive = false;  // its target was destroyed: it ends without callbacks
      continue;
    }
    float step = dt;
    if (r.delayLeft > 0) {
      if (step < r.delayLeft) {
        r.delayLeft -= step;
        continue;
      }
      step -= r.delayLeft;
      r.delayLeft = 0;
    }
    if (!r.started) Begin(r);
    const bool done = Advance(r, step);
    Apply(r, Progress(r));
    if (r.onUpdate) r.onUpdate();
    if (done && r.alive) {
      r.alive = false;
      if (r.onComplete) r.onComplete();
      if (r.onKill && !r.TargetGone()) r.onKill();
    }
  }
  // Free the slots of the tweens that have ended, keeping the start order of the rest.
  size_t kept = 0;
  for (size_t i = 0; i < s.order.size(); ++i) {
    const uint32_t slot = s.order[i];
    TweenRecord& r = *s.slots[slot];
    if (r.alive) {
      s.order[kept++] = slot;
      continue;
    }
    const uint32_t next = r.generation + 1;
    r = TweenRecord{};
    r.generation = next;
    s.freeSlots.push_back(slot);
  }
  s.order.resize(kept);
}

void TweenModule::Shutdown(Engine&) {
  // The engine is going away with every target: tweens end without callbacks.
  store_ = std::make_shared<TweenStore>();
}

void TweenModule::RegisterTypes(TypeRegistry& types) {
  types.AddEnumType<Ease>("Ease", {{"Linear", 0},     {"InSine", 1},     {"OutSine", 2},     {"InOutSine", 3},
                                   {"InQuad", 4},     {"OutQuad", 5},    {"InOutQuad", 6},   {"InCubic", 7},
                                   {"OutCubic", 8},   {"InOutCubic", 9}, {"InQuart", 10},    {"OutQuart", 11},
                                   {"InOutQuart", 12}, {"InQuint", 13},  {"OutQuint", 14},   {"InOutQuint", 15},
                                   {"InExpo", 16},    {"OutExpo", 17},   {"InOutExpo", 18},  {"InCirc", 19},
                                   {"OutCirc", 20},   {"InOutCirc", 21}, {"InBack", 22},     {"OutBack", 23},
                                   {"InOutBack", 24}, {"InElastic", 25}, {"OutElastic", 26}, {"InOutElastic", 27},
                                   {"InBounce", 28},  {"OutBounce", 29}, {"InOutBounce", 30}});
  types.AddEnumType<LoopKind>("LoopKind", {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}});
  types.AddEnumType<RotateMode>("RotateMode",
                                {{"Fast", 0}, {"FastBeyond360", 1}, {"WorldAxisAdd", 2}, {"LocalAxisAdd", 3}});
  types.AddEnumType<Axis>("Axis", {{"X", 0}, {"Y", 1}, {"Z", 2}});
}

}  // namespace eng
