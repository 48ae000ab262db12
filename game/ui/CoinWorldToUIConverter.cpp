// The gem flight and the hover and rotation animations.
#include "game/ui/CoinWorldToUIConverter.h"

#include <memory>
#include <string>

#include "game/core/EventManager.h"
#include "game/core/PlayerPrefKeys.h"
#include "game/pooling/PoolingSystem.h"
#include "game/ui/LevelPanel.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/services/Preferences.h"

namespace game {

// Flies a gem icon from a place in the world to its target on the canvas, and runs endless hover
// and rotation tweens. The gem event reaches OnGemCollected, which converts the position with
// WorldToUISpace, takes an icon from the pool and starts the flight; its completion returns the
// icon, refreshes the labels and calls the caller's function. The hover and rotation components
// work apart from this: each reads its starting pose once in OnStarted, then leaves the motion to
// its tween.
void CoinWorldToUIConverter::OnCreated() {
  BindWhileEnabled(&EventManager::OnGemCollected, &CoinWorldToUIConverter::OnGemCollected);
}

// Goes from world to screen, from screen to a point local to the canvas, and from there back to a
// world position on the canvas.
eng::Vec3 CoinWorldToUIConverter::WorldToUISpace(const eng::Canvas& canvas, eng::Vec3 worldPosition) const {
  eng::Engine& engine = GetEngine();
  const eng::Vec2 screenSize = engine.ScreenSize();
  std::optional<eng::Vec2> local;
  if (eng::Camera* camera = eng::Camera::Main(engine))
    if (std::optional<eng::Vec3> screen = camera->WorldToScreen(worldPosition, screenSize)) {
      // The same choice between RectArea and Canvas is made again for the way back below. The two
      // must agree, since each local point is read in the space of the object that produced it.
      if (const eng::RectArea* rect = canvas.GetEntity().Get<eng::RectArea>())
        local = rect->ScreenToLocalPoint({screen->x, screen->y}, screenSize);
      else
        local = canvas.ScreenToCanvas({screen->x, screen->y}, screenSize);
    }
  // Without a main camera, or when a conversion yields no point, the icon starts from the local
  // origin instead of being dropped.
  const eng::Vec2 point = local.value_or(eng::Vec2{0, 0});
  if (const eng::RectArea* rect = canvas.GetEntity().Get<eng::RectArea>()) return rect->LocalPointToWorld(point);
  return canvas.CanvasToWorld(point);
}

void CoinWorldToUIConverter::OnGemCollected(eng::Vec3 gemPosition, std::function<void()> onCompleted) {
  eng::Canvas* canvas = Canvas.Get();
  eng::Entity* target = GemImageTarget.Get();
  PoolingSystem* pool = PoolingSystem::Instance();
  // With any of these missing, or no icon from the pool, nothing flies and onCompleted is not
  // called.
  if (!canvas || !target || !pool) return;
  eng::Entity* icon = pool->InstantiateAPS("CoinImage", WorldToUISpace(*canvas, gemPosition));
  if (!icon) return;
  icon->SetParent(target, true);

  // The icon goes back to the pool once per flight: on arrival, or when the tween is stopped
  // early. A kill that follows the arrival (giving the icon back ends its tweens) finds it given
  // back already, and so never takes an icon that a later flight holds.
  auto givenBack = std::make_shared<bool>(false);
  eng::Ref<eng::Entity> flying = icon;
  // OnComplete and OnKill each hold a copy of this lambda. The flag sits behind a shared pointer
  // so that both copies see one value; a bool captured by value would be separate in each.
  auto giveBack = [givenBack, flying] {
    if (*givenBack) return;
    *givenBack = true;
    if (PoolingSystem* p = PoolingSystem::Instance()) p->DestroyAPS(flying.Get());
  };
  // The completion captures the engine pointer instead of this, so it does not touch the converter
  // when the icon lands.
  eng::Engine* engine = &GetEngine();
  // The target's position is read once, at the start, so the flight does not follow a target that
  // moves meanwhile.
  eng::Tweens(*engine)
      .Move(*icon, target->GetTransform().Position(), GEM_MOVEMENT_DURATION)
      .SetEase(eng::Ease::InCirc)
      .OnComplete([giveBack, engine, onCompleted = std::move(onCompleted)] {
        giveBack();
        // The pickup stored the gem already: the arrival only shows the stored total.
        if (LevelPanel* panel = engine->FindFirstOfType<LevelPanel>())
          SetLabels(panel->inGameCoinTexts, std::to_string(engine->Prefs().GetInt(PlayerPrefKeys::Coin, 0)));
        // Runs on arrival only: a flight stopped early returns its icon through OnKill without
        // this call.
        if (onCompleted) onCompleted();
      })
      .OnKill(giveBack);
}

void HoverAnimation::OnStarted() {
  switch (HoverDirection) {
    // The full qualification is needed because the member HoverDirection hides the enum of the
    // same name inside the class.
    case ::game::HoverDirection::Vertical: VerticalMovement(); break;
    case ::game::HoverDirection::Horizontal: HorizontalMovement(); break;
    case ::game::HoverDirection::Forward: ForwardMovement(); break;
  }
}

void HoverAnimation::VerticalMovement() { Move(eng::Axis::Y, GetTransform().LocalPosition().y); }
void HoverAnimation::HorizontalMovement() { Move(eng::Axis::X, GetTransform().LocalPosition().x); }
void HoverAnimation::ForwardMovement() { Move(eng::Axis::Z, GetTransform().LocalPosition().z); }

// The starting position is one end of the swing, not its middle. From 1 with a HoverDistance of
// 0.25 the entity moves between 1 and 1.5; a negative distance swings the other way.
void HoverAnimation::Move(eng::Axis axis, float from) {
  eng::Tweens(GetEngine())
      .LocalMoveAxis(GetEntity(), axis, from + 2 * HoverDistance, Duration)
      .SetDelay(Delay)
      .SetEase(Ease)
      .SetLoops(eng::kEndlessLoops, eng::LoopKind::Yoyo);
}

// Adds Distance to one Euler component and leaves the other two as they are: a y of 30 with a
// Distance of 90 gives a target of 120. A direction outside the three cases starts no tween.
void RotationAnimation::OnStarted() {
  eng::Vec3 euler = GetTransform().LocalRotation().ToEuler();
  switch (RotationDirection) {
    case ::game::RotationDirection::X: euler.x += Distance; break;
    case ::game::RotationDirection::Y: euler.y += Distance; break;
    case ::game::RotationDirection::Z: euler.z += Distance; break;
    default: return;
  }
  Rotate(euler);
}

// Unlike the hover, which always swings back and forth, the loop kind here is a field, as is the
// way the rotation is carried out.
void RotationAnimation::Rotate(eng::Vec3 target) {
  eng::Tweens(GetEngine())
      .LocalRotate(GetEntity(), target, Duration, RotateMode)
      .SetDelay(Delay)
      .SetEase(Ease)
      .SetLoops(eng::kEndlessLoops, LoopType);
}

void CoinWorldToUIConverter::Register(eng::TypeRegistry& types) {
  types.AddComponentType<CoinWorldToUIConverter>("CoinWorldToUIConverter")
      .Field("GemImageTarget", &CoinWorldToUIConverter::GemImageTarget)
      .Field("Canvas", &CoinWorldToUIConverter::Canvas);
}

void HoverAnimation::Register(eng::TypeRegistry& types) {
  // The numbers are written out by hand, so a change to the enum's values has to be repeated here.
  types.AddEnumType<::game::HoverDirection>("HoverDirection", {{"Vertical", 0}, {"Horizontal", 1}, {"Forward", 2}});
  types.AddComponentType<HoverAnimation>("HoverAnimation")
      .Field("HoverDirection", &HoverAnimation::HoverDirection)
      .Field("Ease", &HoverAnimation::Ease)
      .Field("Duration", &HoverAnimation::Duration)
      .Field("HoverDistance", &HoverAnimation::HoverDistance)
      .Field("Delay", &HoverAnimation::Delay);
}

void RotationAnimation::Register(eng::TypeRegistry& types) {
  // This table pairs names with numbers too and must stay in step with its enum.
  types.AddEnumType<::game::RotationDirection>("RotationDirection", {{"X", 0}, {"Y", 1}, {"Z", 2}});
  types.AddComponentType<RotationAnimation>("RotationAnimation")
      .Field("RotationDirection", &RotationAnimation::RotationDirection)
      .Field("RotateMode", &RotationAnimation::RotateMode)
      .Field("Ease", &RotationAnimation::Ease)
      .Field("LoopType", &RotationAnimation::LoopType)
      .Field("Distance", &RotationAnimation::Distance)
      .Field("Duration", &RotationAnimation::Duration)
      .Field("Delay", &RotationAnimation::Delay);
}

}  // namespace game
