// The animator's controller checks, the state machine step, animation events and the
// registration of the animator types.
#include "platform/animator/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <typeindex>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"

namespace eng {

namespace {
// Clip passes walked in one step at most (a huge step on a short looping clip fires each event
// this many times, not thousands).
constexpr int kMaxLoopsPerStep = 4;
// Finished passes counted at most (the normalized time then stops growing).
constexpr int kMaxPasses = 1 << 24;

// Rejects NaN as well as the infinities. An ordered comparison with NaN is false, so a range check
// such as `dt < 0` on its own would let it through.
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

// ---- controller -------------------------------------------------------------------------------

int AnimatorController::ParameterIndex(std::string_view name) const {
  // A linear scan in which the first match wins. Check refuses duplicate names, so the order
  // matters only for a controller that has not passed it.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Falls back to the first state both when no default is named and when the named one does not
// exist, so a controller with states always has somewhere to start.
int AnimatorController::DefaultStateIndex() const {
  if (states.empty()) return -1;
  const int named = defaultState.empty() ? 0 : StateIndex(defaultState);
  return named < 0 ? 0 : named;
}

// Returns the first problem found as text, or an empty string when the controller is usable. Names
// are verified before the references to them, so a later message can quote a state or parameter
// that is known to be unique.
std::string AnimatorController::Check() const {
  std::set<std::string, std::less<>> seen;
  for (const AnimatorParameter& p : parameters) {
    if (p.name.empty()) return "a parameter has no name";
    if (!seen.insert(p.name).second) return "parameter '" + p.name + "' is declared twice";
    if (!Finite(p.defaultFloat)) return "parameter '" + p.name + "': defaultFloat is not finite";
  }
  if (states.empty()) return "a controller needs at least one state";
  // Parameters and states have separate name spaces: a state may share its name with a parameter.
  seen.clear();
  for (const AnimatorState& s : states) {
    if (s.name.empty()) return "a state has no name";
    if (!seen.insert(s.name).second) return "state '" + s.name + "' is declared twice";
    // NormalizedTime divides by the length, and Advance takes it off the remaining time on each
    // pass, so zero would break both.
    if (!Finite(s.length) || s.length <= 0) return "state '" + s.name + "': length must be above 0";
    if (!s.speedParameter.empty()) {
      const int p = ParameterIndex(s.speedParameter);
      if (p < 0 || parameters[p].type != AnimatorParameterType::Float)
        return "state '" + s.name + "': speedParameter '" + s.speedParameter + "' is not a float parameter";
    }
    for (const AnimatorEvent& e : s.events) {
      if (e.operation.empty()) return "state '" + s.name + "': an event names no operation";
      // Both ends are allowed. In a looping clip an event at 0 fires as a pass begins and one at
      // the full length fires as it ends.
      if (!Finite(e.time) || e.time < 0 || e.time > s.length)
        return "state '" + s.name + "': event '" + e.operation + "' lies outside the clip (0.." +
               std::to_string(s.length) + " s)";
    }
  }
  if (!defaultState.empty() && StateIndex(defaultState) < 0) return "defaultState '" + defaultState + "' is not a state";
  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimatorTransition& t = transitions[i];
    const std::string where = "transition " + std::to_string(i) + " (" + (t.from.empty() ? "any" : t.from) + " -> " + t.to + ")";
    if (!t.from.empty() && StateIndex(t.from) < 0) return where + ": from '" + t.from + "' is not a state";
    if (StateIndex(t.to) < 0) return where + ": to '" + t.to + "' is not a state";
    if (t.hasExitTime && (!Finite(t.exitTime) || t.exitTime < 0)) return where + ": exitTime must be 0 or more";
    for (const AnimatorCondition& c : t.conditions) {
      const int p = ParameterIndex(c.parameter);
      if (p < 0) return where + ": condition on unknown parameter '" + c.parameter + "'";
      const AnimatorParameterType type = parameters[p].type;
      // Equals accepts bools and triggers, Trigger accepts triggers alone, and Greater and Less
      // need a float.
      const bool fits = c.mode == AnimatorConditionMode::Equals    ? type != AnimatorParameterType::Float
                        : c.mode == AnimatorConditionMode::Trigger ? type == AnimatorParameterType::Trigger
                                                                   : type == AnimatorParameterType::Float;
      if (!fits) return where + ": the condition on '" + c.parameter + "' does not fit its parameter type";
      if (!Finite(c.threshold)) return where + ": threshold is not finite";
    }
  }
  return {};
}

void AnimatorController::OnLoaded() { Resolve(); }

// Turns names into indices so that a step compares integers instead of strings. It starts from an
// empty list, so it can be called again after edits, and it keeps the controller's order, which
// decides between transitions that hold at the same time.
void AnimatorController::Resolve() {
  resolved_.clear();
  for (const AnimatorTransition& t : transitions) {
    ResolvedTransition r;
    r.from = t.from.empty() ? -1 : StateIndex(t.from);
    r.to = StateIndex(t.to);
    if (r.to < 0 || (!t.from.empty() && r.from < 0)) continue;  // not a state: never taken
    r.hasExitTime = t.hasExitTime;
    r.exitTime = t.exitTime;
    bool usable = true;
    for (const AnimatorCondition& c : t.conditions) {
      const int p = ParameterIndex(c.parameter);
      // One unknown parameter drops the whole transition. Dropping just the condition would make
      // the transition easier to take, and keeping it would have Holds index the values with -1.
      if (p < 0) usable = false;
      r.conditions.push_back({p, c.mode, c.value, c.threshold});
    }
    if (usable) resolved_.push_back(std::move(r));
  }
}

// ---- animator ---------------------------------------------------------------------------------

bool Animator::Bind() {
  // Compares pointers, so this is cheap enough to run before each write and step. Editing the same
  // controller in place does not reset the values or the state.
  if (controller == bound_) return bound_ != nullptr;
  bound_ = controller;
  values_.clear();
  state_ = -1;
  time_ = 0;
  passes_ = 0;
  if (!bound_) return false;
  if (bound_->Resolved().empty() && !bound_->transitions.empty()) bound_->Resolve();  // made in code
  // One float per parameter, in the controller's order, so a parameter's index is also its index
  // here. A trigger whose defaultBool is true starts out set.
  for (const AnimatorParameter& p : bound_->parameters)
    values_.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat : (p.defaultBool ? 1.0f : 0.0f));
  // Enters -1 when the controller has no states; Bind still returns true then, which is why
  // Advance tests the state separately.
  Enter(bound_->DefaultStateIndex());
  return true;
}

const AnimatorController* Animator::Bound() const { return controller.get(); }

// Looks in the assigned controller, which may not be bound yet. A caller that goes on to index
// values_ must therefore bind first or compare bound_ with controller.
int Animator::Find(std::string_view name, AnimatorParameterType type) const {
  const AnimatorController* c = Bound();
  if (!c) return -1;
  const int i = c->ParameterIndex(name);
  if (i < 0) return -1;
  const AnimatorParameterType actual = c->parameters[i].type;
  // Bool calls reach bools and triggers alike (a trigger is a bool that transitions consume).
  const bool fits = type == AnimatorParameterType::Float ? actual == AnimatorParameterType::Float
                                                         : actual != AnimatorParameterType::Float;
  return fits ? i : -1;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = Find(name, AnimatorParameterType::Bool);
  // The order counts: an unknown name stops before Bind, and Bind runs before the write so that
  // values_ has been sized for the controller the index came from.
  if (i >= 0 && Bind()) values_[i] = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = Find(name, AnimatorParameterType::Bool);
  if (i < 0) return false;
  // A const getter cannot bind, so until the new controller is bound it answers the default that
  // binding would store. values_ may still belong to the previous controller at that point.
  if (bound_ == controller) return values_[i] != 0;
  return controller->parameters[i].defaultBool;
}

void Animator::SetFloat(std::string_view name, float value) {
  const int i = Find(name, AnimatorParameterType::Float);
  // A value that is not finite is ignored and the old one stays, which keeps NaN out of the
  // conditions and the playback rate.
  if (i >= 0 && Finite(value) && Bind()) values_[i] = value;
}

float Animator::GetFloat(std::string_view name) const {
  const int i = Find(name, AnimatorParameterType::Float);
  if (i < 0) return 0;
  if (bound_ == controller) return values_[i];
  return controller->parameters[i].defaultFloat;
}

void Animator::SetTrigger(std::string_view name) { SetBool(name, true); }
void Animator::ResetTrigger(std::string_view name) { SetBool(name, false); }

const std::string& Animator::StateName() const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::string none;
  const AnimatorController* c = Bound();
  if (!c || c->states.empty()) return none;
  // Before binding, this reports the state that the first step would start in.
  const int s = bound_ == controller ? state_ : c->DefaultStateIndex();
  return s >= 0 ? c->states[s].name : none;
}

AnimatorPose Animator::Pose() const {
  const AnimatorController* c = Bound();
  if (!c || c->states.empty()) return AnimatorPose::Idle;
  const int s = bound_ == controller ? state_ : c->DefaultStateIndex();
  return s >= 0 ? c->states[s].pose : AnimatorPose::Idle;
}

float Animator::NormalizedTime() const {
  if (!bound_ || bound_ != controller || state_ < 0) return 0;
  // With 2 passes finished and 0.5 s into a clip of 2 s this gives 2 + 0.25 = 2.25. A clip that
  // does not loop stops at its length, so it never goes above 1.
  return static_cast<float>(passes_) + time_ / bound_->states[state_].length;
}

bool Animator::Play(std::string_view state) {
  if (!Bind()) return false;
  const int s = bound_->StateIndex(state);
  if (s < 0) return false;
  // Playing the state that is already current restarts it, and its events at time 0 become due
  // again.
  Enter(s);
  return true;
}

void Animator::Enter(int state) {
  state_ = state;
  time_ = 0;
  passes_ = 0;
  fresh_ = true;
}

bool Animator::Holds(const AnimatorController::ResolvedTransition& t) const {
  // Uses the time after this step's advance. An exitTime of 2 waits for two passes of a looping
  // clip, and is never reached by one that does not loop.
  if (t.hasExitTime && NormalizedTime() < t.exitTime) return false;
  for (const auto& c : t.conditions) {
    const float v = values_[c.parameter];
    switch (c.mode) {
      case AnimatorConditionMode::Equals:
        // Values are stored as 0 or 1, so any nonzero value reads as true. A trigger tested this
        // way is not consumed when the transition is taken.
        if ((v != 0) != c.value) return false;
        break;
      case AnimatorConditionMode::Greater:
        if (!(v > c.threshold)) return false;
        break;
      case AnimatorConditionMode::Less:
        if (!(v < c.threshold)) return false;
        break;
      case AnimatorConditionMode::Trigger:
        if (v == 0) return false;
        break;
    }
  }
  return true;
}

// Fires the events in (from, to], or [from, to] when inclusiveFrom is set. Leaving out the start
// keeps an event that sat exactly at the end of the last step from firing twice.
bool Animator::FireEvents(float from, float to, bool inclusiveFrom) {
  const AnimatorState& state = bound_->states[state_];
  if (state.events.empty()) return true;
  // Events call into game code, which may destroy or disable this animator, change its state or
  // its controller, or destroy the receivers: each call is checked against what is left.
  const Ref<Animator> self(this);
  // Holds the controller so that the event list being walked survives a call that makes the
  // animator bind another one.
  const std::shared_ptr<AnimatorController> keep = bound_;
  const int state0 = state_;
  for (const AnimatorEvent& e : state.events) {
    const bool after = inclusiveFrom ? e.time >= from : e.time > from;
    if (!after || e.time > to) continue;
    CallEvent(e.operation);
    if (!self || !IsActiveAndEnabled() || bound_ != keep || state_ != state0) return false;
  }
  return true;
}

void Animator::CallEvent(const std::string& operation) {
  TypeRegistry& types = GetEngine().Types();
  // Destruction waits for the end of the frame, so the entity and its components outlive this
  // call; a receiver may add components, which this event does not reach.
  const Entity& entity = GetEntity();
  // The count is taken before the first call so that added components are left out; the loop also
  // tests the current size in case the list got shorter.
  const size_t count = entity.Components().size();
  bool called = false;
  for (size_t i = 0; i < count && i < entity.Components().size(); ++i) {
    Component* c = entity.Components()[i].get();
    if (!c->IsActiveAndEnabled()) continue;
    const ClassInfo* info = types.Find(std::type_index(typeid(*c)));
    const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
    // Operations that take an argument are passed over, since an event has none to give. The
    // search goes on, so several components can answer the same event.
    if (!op || op->arg != ArgKind::None) continue;
    op->call(*c, {});
    called = true;
  }
  if (!called)
    Log::Error("animator on " + GetEntity().Path() + ": event '" + operation + "' of state '" +
               (bound_ && state_ >= 0 ? bound_->states[state_].name : std::string()) +
               "' found no live component with that operation");
}

// Runs in a fixed order: move the clip and fire its events, then test the transitions. A condition
// therefore sees parameters that this step's events have just set.
void Animator::Advance(float dt) {
  if (!Bind() || state_ < 0 || !Finite(dt) || dt < 0) return;
  const AnimatorState& state = bound_->states[state_];
  float rate = speed;
  if (!state.speedParameter.empty()) {
    const int p = bound_->ParameterIndex(state.speedParameter);
    if (p >= 0) rate *= values_[p];
  }
  // A negative rate is held at zero, so clips do not play backwards. The clip then stands still,
  // but transitions are still tested.
  if (!Finite(rate) || rate < 0) rate = 0;
  float remaining = dt * rate;
  if (!Finite(remaining)) remaining = 0;
  // Read and cleared before any event runs, so that a state entered by an event sets the flag
  // afresh for the next step.
  bool inclusive = fresh_;  // an event at the very start of a pass is due once
  fresh_ = false;

  // The clip's time stays within one pass (0..length); passes_ counts the passes a looping clip
  // finished, so long plays keep their precision.
  for (int pass = 0;; ++pass) {
    // For a looping 1 s clip at 0.8 s with 0.5 s to go, end is 1.3: events in (0.8, 1] fire, one
    // pass is counted, and the next round fires those in [0, 0.3] and stops at 0.3.
    const float end = time_ + remaining;
    if (!state.loop || end < state.length) {
      const float stop = std::min(end, state.length);
      // On false, time_ must not be written: the call may have entered another state, whose time
      // starts at 0.
      if (!FireEvents(time_, stop, inclusive)) return;
      time_ = stop;
      break;
    }
    if (pass == kMaxLoopsPerStep) {  // skip the rest of a huge step without firing
      // With a 0.5 s clip and a step of 10 s from 0, four passes fire and 8 s are left. That adds
      // 16 skipped passes, making 20, and leaves the time at 0.
      const double skipped = std::floor(static_cast<double>(end) / state.length);
      passes_ = static_cast<int>(std::min<double>(static_cast<double>(passes_) + skipped, kMaxPasses));
      time_ = std::fmod(end, state.length);
      break;
    }
    if (!FireEvents(time_, state.length, inclusive)) return;
    remaining = end - state.length;
    time_ = 0;
    if (passes_ < kMaxPasses) ++passes_;
    inclusive = true;
  }

  // One transition per step, the first in the controller's order whose conditions hold.
  for (const auto& t : bound_->Resolved()) {
    // A transition from any state is skipped while its target is current; otherwise a condition
    // that stays true would restart that state on each step.
    if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
    if (!Holds(t)) continue;
    for (const auto& c : t.conditions)
      if (c.mode == AnimatorConditionMode::Trigger) values_[c.parameter] = 0;  // taking it consumes the trigger
    Enter(t.to);
    break;
  }
}

// Only the module's counter moves here and in OnDisabled. State, time and parameters are kept, so
// an animator that is enabled again carries on where it stopped.
void Animator::OnEnabled() {
  if (auto* module = GetEngine().FindModule<AnimatorModule>()) ++module->generation_;
}

void Animator::OnDisabled() {
  if (auto* module = GetEngine().FindModule<AnimatorModule>()) ++module->generation_;
}

// ---- module -----------------------------------------------------------------------------------

void AnimatorModule::RegisterTypes(TypeRegistry& types) {
  // The numbers have to match the order of the enumerators in the header, which sets their values;
  // a new enumerator must be added in both places.
  types.AddEnumType<AnimatorParameterType>("AnimatorParameterType", {{"Bool", 0}, {"Float", 1}, {"Trigger", 2}});
  types.AddEnumType<AnimatorPose>("AnimatorPose", {{"Idle", 0}, {"Run", 1}, {"Fly", 2}, {"Dance", 3}, {"Attack", 4}, {"Die", 5}, {"Hover", 6}});
  types.AddEnumType<AnimatorConditionMode>("AnimatorConditionMode",
                                           {{"Equals", 0}, {"Greater", 1}, {"Less", 2}, {"Trigger", 3}});
  types.AddRecordType<AnimatorParameter>("AnimatorParameter")
      .Field("name", &AnimatorParameter::name)
      .Field("type", &AnimatorParameter::type)
      .Field("defaultBool", &AnimatorParameter::defaultBool)
      .Field("defaultFloat", &AnimatorParameter::defaultFloat);
  types.AddRecordType<AnimatorCondition>("AnimatorCondition")
      .Field("parameter", &AnimatorCondition::parameter)
      .Field("mode", &AnimatorCondition::mode)
      .Field("value", &AnimatorCondition::value)
      .Field("threshold", &AnimatorCondition::threshold);
  types.AddRecordType<AnimatorEvent>("AnimatorEvent")
      .Field("time", &AnimatorEvent::time)
      .Field("operation", &AnimatorEvent::operation);
  types.AddRecordType<AnimatorState>("AnimatorState")
      .Field("name", &AnimatorState::name)
      .Field("length", &AnimatorState::length)
      .Field("loop", &AnimatorState::loop)
      .Field("pose", &AnimatorState::pose)
      .Field("speedParameter", &AnimatorState::speedParameter)
      .Field("events", &AnimatorState::events);
  types.AddRecordType<AnimatorTransition>("AnimatorTransition")
      .Field("from", &AnimatorTransition::from)
      .Field("to", &AnimatorTransition::to)
      .Field("conditions", &AnimatorTransition::conditions)
      .Field("hasExitTime", &AnimatorTransition::hasExitTime)
      .Field("exitTime", &AnimatorTransition::exitTime);
  types.AddAssetType<AnimatorController>("AnimatorController")
      .Field("parameters", &AnimatorController::parameters)
      .Field("states", &AnimatorController::states)
      .Field("transitions", &AnimatorController::transitions)
      .Field("defaultState", &AnimatorController::defaultState);
  types.AddComponentType<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Field("cycleOffset", &Animator::cycleOffset)
      .Runtime([](const Animator& a) {
        // Reads through the const getters, so taking a snapshot does not bind the animator. Before
        // the first step it shows the defaults.
        nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
        if (const AnimatorController* c = a.controller.get())
          for (const AnimatorParameter& p : c->parameters) {
            if (p.type == AnimatorParameterType::Float) parameters[p.name] = a.GetFloat(p.name);
            else parameters[p.name] = a.GetBool(p.name);
          }
        return nlohmann::ordered_json{{"state", a.StateName()},
                                      {"normalizedTime", std::round(static_cast<double>(a.NormalizedTime()) * 1e4) / 1e4},
                                      {"parameters", std::move(parameters)}};
      })
      .Operation("SetTrigger", &Animator::SetTriggerOp)
      .Operation("ResetTrigger", &Animator::ResetTriggerOp);
}

void AnimatorModule::AnimationStage(Engine& engine, float dt) {
  for (Animator* animator : engine.Live<Animator>()) animator->Advance(dt);
}

}  // namespace eng
