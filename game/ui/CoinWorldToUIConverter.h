// The gem icon that flies from a picked-up gem's place on screen to the gem counter, and two
// ambient animations designers put on entities: an endless hover along one local axis and an
// endless turn about one local axis.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/math/Vec.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class CoinWorldToUIConverter : public eng::Component {
 public:
  eng::Ref<eng::Entity> GemImageTarget;
  eng::Ref<eng::Canvas> Canvas;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

 private:
  static constexpr float GEM_MOVEMENT_DURATION = 0.65f;

  // One flight: an icon from the pool over the gem's place on screen flies to the counter; its
  // arrival shows the stored gem total on the level panel and calls `onCompleted`.
  void OnGemCollected(eng::Vec3 gemPosition, std::function<void()> onCompleted);
  // The world point on the canvas's plane that lies on screen where `worldPosition` lies.
  eng::Vec3 WorldToUISpace(const eng::Canvas& canvas, eng::Vec3 worldPosition) const;
};

enum class HoverDirection { Vertical = 0, Horizontal = 1, Forward = 2 };

class HoverAnimation : public eng::Component {
 public:
  ::game::HoverDirection HoverDirection = ::game::HoverDirection::Vertical;
  eng::Ease Ease = eng::Ease::Linear;
  float Duration = 1;
  float HoverDistance = 100;
  float Delay = 0;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;

 private:
  void VerticalMovement();
  void HorizontalMovement();
  void ForwardMovement();
  void Move(eng::Axis axis, float from);
};

enum class RotationDirection { X = 0, Y = 1, Z = 2 };

class RotationAnimation : public eng::Component {
 public:
  ::game::RotationDirection RotationDirection = ::game::RotationDirection::Y;
  eng::RotateMode RotateMode = eng::RotateMode::FastBeyond360;
  eng::Ease Ease = eng::Ease::Linear;
  eng::LoopKind LoopType = eng::LoopKind::Restart;
  float Distance = 360;
  float Duration = 1;
  float Delay = 0;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;

 private:
  void Rotate(eng::Vec3 target);
};

}  // namespace game
