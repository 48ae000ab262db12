// The canvas user interface: canvases, rectangles in canvas units with hit testing, labels, images,
// canvas groups, layout elements, and controls that call an operation (with at most one fixed
// argument) or activate an entity when pressed. Pointer presses are raycast to the topmost
// interactable control in the engine's input stage.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/core/Module.h"
#include "platform/data/FieldCodec.h"
#include "platform/math/Vec.h"

namespace eng {

class Engine;
class TypeRegistry;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static std::string Decode(const nlohmann::json& v, Color& out, ReadContext&);
};

// Root of a user interface. Canvas units: a reference resolution, scaled uniformly to fit the
// screen and centred on it; the origin is the canvas centre, y points up.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  int sortOrder = 0;

  float ScaleFor(Vec2 screen) const;
  Vec2 ScreenToCanvas(Vec2 screen, Vec2 screenSize) const;
  Vec2 CanvasToScreen(Vec2 canvasPoint, Vec2 screenSize) const;
};

// A rectangle relative to the parent rectangle (or the canvas): `position` is the offset of its
// centre from the parent's centre, `size` its width and height; `stretch` fills the parent.
class RectArea : public Component {
 public:
  Vec2 position{0, 0};
  Vec2 size{100, 100};
  bool stretch = false;

  struct Rect {
    Vec2 center, size;
    bool Contains(Vec2 p) const;
  };
  // The rectangle in canvas units.
  Rect CanvasRect() const;
  Canvas* OwningCanvas() const;
  // The centre on the screen, in pixels.
  Vec2 ScreenCenter(Vec2 screenSize) const;
};

class Label : public Component {
 public:
  std::string text;
  float fontSize = 36;
  Color color{0, 0, 0, 1};
  std::string alignment = "center";  // left, center, right
  bool raycastTarget = false;
};

// A plain (raw) or filled image: a colour and an optional sprite name; a filled image shows
// `fillAmount` (0..1) of itself.
class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  std::string sprite;
  bool filled = false;
  float fillAmount = 1;
  bool raycastTarget = true;
};

// Opacity and input switches for a subtree; nested groups multiply alpha and AND the switches.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

// What a control does when pressed: call `operation` of the component of type `component` on
// `target` (with `argument` if given), or set `activate`'s active flag to `value`.
struct ControlBinding {
  Ref<Entity> target;
  std::string component;
  std::string operation;
  std::optional<OpArg> argument;
  Ref<Entity> activate;
  bool value = true;
};

template <>
struct FieldCodec<ControlBinding> {
  static std::string Decode(const nlohmann::json& v, ControlBinding& out, ReadContext& ctx);
};

class Control : public Component {
 public:
  bool interactable = true;
  std::vector<ControlBinding> onPress;

  // Runs the bindings in order (as a completed press does).
  void Press();
  // Interactable itself, live, and inside no non-interactable canvas group.
  bool IsInteractable() const;
};

// Told of every control press before its bindings run (traces, tests).
void SetControlPressObserver(std::function<void(const Control&)> observer);

// The canvas module: registers the canvas types and, in the input stage, turns pointer downs and
// ups into control presses (a press is a down and an up over the same interactable control).
class CanvasModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
  void InputStage(Engine& engine) override;

 private:
  Ref<Component> pressed_;  // the control the finger went down on
};

// The topmost raycast target under a screen point, and the control it belongs to (or nullptr).
Control* ControlAt(Engine& engine, Vec2 screen);

// Group alpha of an entity: its own and its ancestors' canvas groups multiplied.
float GroupAlpha(const Entity& e);

}  // namespace eng
