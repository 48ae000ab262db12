// The animator: a small state machine read from an AnimatorController asset (parameters, states
// with a clip length and a pose, transitions on parameter conditions, events at clip times that
// call operations by name on the animator's entity), the Animator component that runs one, and
// the module that steps the live animators in the animation stage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Module.h"
#include "platform/data/Asset.h"

namespace eng {

class Engine;
class TypeRegistry;

enum class AnimatorParameterType { Bool, Float, Trigger };

// How the drawing shows a state: idle stands still, run bobs, fly tilts, dance spins, attack leans.
enum class AnimatorPose { Idle, Run, Fly, Dance, Attack, Die, Hover };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  bool defaultBool = false;   // bool parameters (and triggers: set at start when true)
  float defaultFloat = 0;     // float parameters
};

// equals: the bool parameter equals `value`; greater / less: the float parameter is above / below
// `threshold`; trigger: the trigger is set (taking the transition consumes it).
enum class AnimatorConditionMode { Equals, Greater, Less, Trigger };

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::Equals;
  bool value = true;
  float threshold = 0;
};

// An operation called by name on the components of the animator's entity when the state's clip
// passes `time` seconds (once per pass; a looping clip calls it again on every loop).
struct AnimatorEvent {
  float time = 0;
  std::string operation;
};

struct AnimatorState {
  std::string name;
  float length = 1;  // the clip's length in seconds (> 0)
  bool loop = true;
  AnimatorPose pose = AnimatorPose::Idle;
  // A float parameter that scales the clip's playback speed (empty: speed 1).
  std::string speedParameter;
  std::vector<AnimatorEvent> events;
};

// From `from` (empty: from any state other than `to`) to `to` when every condition holds and,
// with `hasExitTime`, once the clip's normalized time reached `exitTime` (1 = the end of one play).
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
};

// data/assets/NAME.json with {"type": "AnimatorController", "parameters": [...], "states": [...],
// "transitions": [...], "defaultState": NAME}. The first state is the default when none is named.
class AnimatorController : public Asset {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;

  std::string Check() const override;
  void OnLoaded() override;

  // Index of a parameter or state by name, or -1.
  int ParameterIndex(std::string_view name) const;
  int StateIndex(std::string_view name) const;
  int DefaultStateIndex() const;  // -1 when there are no states

  // Transitions resolved to state and parameter indices (filled by Resolve / OnLoaded).
  struct ResolvedCondition {
    int parameter = -1;
    AnimatorConditionMode mode = AnimatorConditionMode::Equals;
    bool value = true;
    float threshold = 0;
  };
  struct ResolvedTransition {
    int from = -1;  // -1: any state
    int to = -1;
    std::vector<ResolvedCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
  };
  const std::vector<ResolvedTransition>& Resolved() const { return resolved_; }
  // Rebuilds the resolved transitions; call it after changing a controller made in code.
  void Resolve();

 private:
  std::vector<ResolvedTransition> resolved_;
};

// Parameters not named by the controller are ignored by every call (a debug line, no effect).
// The animator runs while it is active and enabled; setting parameters works at any time.
class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1;  // scales every clip's playback
  // Drawing only: the share of a pass the drawn run cycle starts at, so the members of a crowd do
  // not step in time (Pose.h).
  float cycleOffset = 0;

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  // The current state's name (empty without a controller or states), its pose, and the clip's
  // normalized time (0 at the start, 1 after one play; a looping clip keeps counting up).
  const std::string& StateName() const;
  AnimatorPose Pose() const;
  float NormalizedTime() const;
  // Jumps to a state by name from its start; false when there is no such state.
  bool Play(std::string_view state);

  // Parameter values by index of the controller's parameters (bools and triggers as 0 / 1).
  const std::vector<float>& Values() const { return values_; }

  // Advances the state machine by `dt` seconds (the module calls it for every live animator).
  void Advance(float dt);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class AnimatorModule;
  void SetTriggerOp(std::string name) { SetTrigger(name); }
  void ResetTriggerOp(std::string name) { ResetTrigger(name); }
  // Binds the parameter values and state to the controller when it changed; false without one.
  bool Bind();
  const AnimatorController* Bound() const;
  int Find(std::string_view name, AnimatorParameterType type) const;
  void Enter(int state);
  // Calls the events of the current pass between the clip times; false when a call ended the step.
  bool FireEvents(float from, float to, bool inclusiveFrom);
  void CallEvent(const std::string& operation);
  bool Holds(const AnimatorController::ResolvedTransition& t) const;

  std::shared_ptr<AnimatorController> bound_;
  std::vector<float> values_;
  int state_ = -1;
  float time_ = 0;   // seconds into the current pass of the state's clip
  int passes_ = 0;   // passes of a looping clip finished since the state was entered
  bool fresh_ = false;  // the state was entered since the last step: an event at its time 0 is due
};

class AnimatorModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
  void AnimationStage(Engine& engine, float dt) override;

  // Counts up (from 1) each time an animator becomes live or stops being live, so that readers
  // that cache which animator applies to them (the drawing's poses) know when to look again.
  uint64_t Generation() const { return generation_; }

 private:
  friend class Animator;
  uint64_t generation_ = 1;
};

}  // namespace eng
