// The canvas user interface: canvases, rectangles placed by their entities' transforms with hit
// testing, labels, plain, filled and raw images, canvas groups, layout elements and layout groups,
// and controls that call an operation (with at most one fixed argument) or activate an entity when
// the finger goes down on them, comes up, or completes a press. Pointer events are raycast to the
// topmost interactable control in the engine's input stage.
//
// Canvas space and world space. Canvas units are the local space of the canvas entity's
// transform: the origin is the canvas centre, y points up, and the reference resolution spans the
// screen (scaled uniformly to fit it, centred). A rectangle's centre is its entity's transform
// position, so a canvas child's local position is in canvas units, a grandchild's in its parent's
// units (the parent's centre is its origin), and local scales multiply down the hierarchy. The world
// position of anything on a canvas is its canvas point through the canvas entity's transform, so
// an entity from outside a canvas (a pooled copy) that is parented into it keeping its world
// placement lands on the canvas where that world point lies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/core/Module.h"
#include "platform/data/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace eng {

class Engine;
class TypeRegistry;

// Root of a user interface. Canvas units: a reference resolution, scaled uniformly to fit the
// screen and centred on it; the origin is the canvas centre, y points up.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  int sortOrder = 0;  // higher canvases are drawn later and hit first

  // Pixels per canvas unit on a screen of that size.
  float ScaleFor(Vec2 screen) const;
  Vec2 ScreenToCanvas(Vec2 screen, Vec2 screenSize) const;
  Vec2 CanvasToScreen(Vec2 canvasPoint, Vec2 screenSize) const;
  // A canvas point in world space and back (through the canvas entity's transform).
  Vec3 CanvasToWorld(Vec2 canvasPoint) const;
  Vec2 WorldToCanvas(const Vec3& world) const;
};

// A rectangle on a canvas: `size` is its width and height in the units of its entity's space
// (before its own and its ancestors' local scale); `stretch` takes the size of the nearest
// rectangle above it (the canvas: its reference resolution). Its centre is its entity's position.
class RectArea : public Component {
 public:
  Vec2 size{100, 100};
  bool stretch = false;

  struct Rect {
    Vec2 center, size;
    // Inclusive of the edges; a rectangle with no area contains nothing.
    bool Contains(Vec2 p) const;
  };
  Canvas* OwningCanvas() const;
  // The size after `stretch`, before any scale.
  Vec2 ResolvedSize() const;
  // The rectangle in canvas units, scale applied (see CanvasPlacement).
  Rect CanvasRect() const;
  // The centre on a screen of that size, in pixels.
  Vec2 ScreenCenter(Vec2 screenSize) const;

  // The point of this rectangle's local space (origin at its centre, its own units) under a screen
  // point; nothing when the rectangle is on no canvas or is scaled to nothing.
  std::optional<Vec2> ScreenToLocalPoint(Vec2 screen, Vec2 screenSize) const;
  // A point of this rectangle's local space in world space.
  Vec3 LocalPointToWorld(Vec2 local) const;
};

// Where a rectangle is on its canvas and how the canvas maps to the screen: the one computation
// that hit testing and drawing share.
struct RectPlacement {
  const Canvas* canvas = nullptr;  // nullptr: the rectangle is on no canvas (then all is in its own units)
  Vec2 center{0, 0};               // canvas units
  Vec2 size{0, 0};                 // the resolved size, before scale
  Vec2 scale{1, 1};                // the local scales from the canvas (exclusive) down to the rectangle
  float pixelsPerUnit = 1;         // canvas unit to screen pixels
  Vec2 screenOrigin{0, 0};         // the pixel where the canvas origin lies

  // The rectangle with its scale applied, in canvas units.
  RectArea::Rect Bounds() const;
  Vec2 ToScreen(Vec2 canvasPoint) const;
  Vec2 ToCanvas(Vec2 screenPoint) const;
};
RectPlacement CanvasPlacement(const RectArea& area, Vec2 screenSize);

class Label : public Component {
 public:
  std::string text;
  float fontSize = 36;
  Color color{0, 0, 0, 1};
  std::string alignment = "center";  // left, center, right
  std::string verticalAlignment = "middle";  // top, middle, bottom: where the block of lines sits
  bool raycastTarget = false;
};

enum class FillMethod { Horizontal, Vertical };
enum class FillOrigin { Left, Right, Bottom, Top };

// A plain or filled image: a colour and an optional sprite name. A filled image shows the part
// `FillAmount()` (0..1) of itself, growing from `fillOrigin` along `fillMethod` (Left or Right for
// horizontal fills, Bottom or Top for vertical ones; another origin counts as Left or Bottom).
class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  std::string sprite;
  bool filled = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Left;
  bool raycastTarget = true;

  float FillAmount() const { return fillAmount_; }
  // Kept within 0..1.
  void SetFillAmount(float amount);
  // The part of `bounds` that shows: all of it unless the image is filled.
  RectArea::Rect ShownPart(const RectArea::Rect& bounds) const;

 private:
  float fillAmount_ = 1;
};

// An image drawn from a texture file as it is (no sprite slicing or fill).
class RawImage : public Component {
 public:
  std::string texture;
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
};

// Opacity and input switches for a subtree; nested groups multiply alpha and AND the switches.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

// Layout sizes of a rectangle inside a layout group: a preferred width or height (-1: none) is
// the size the group gives it; `ignoreLayout` keeps it out of the group. The minimum and flexible
// sizes are kept for the screens' data and not used by the layout group.
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

enum class LayoutDirection { Horizontal, Vertical };
enum class LayoutAlignment { Start, Center, End };

// Places the active child rectangles of its entity in a row (left to right) or a column (top to
// bottom), in child order, `spacing` apart and `padding` in from the rectangle's edge, centred
// across the row; the run as a whole sits at the start, the centre or the end of the rectangle.
// Each child keeps its size unless its LayoutElement gives a preferred one. The group lays out
// when it is enabled, on Rebuild, and at the end of every frame's animation stage.
class LayoutGroup : public Component {
 public:
  LayoutDirection direction = LayoutDirection::Horizontal;
  LayoutAlignment alignment = LayoutAlignment::Start;
  float spacing = 0;
  float padding = 0;

  void Rebuild();

 protected:
  void OnEnabled() override;
};

// Lays out at once every active layout group on `entity` and below it (outer groups first).
void RebuildLayout(Entity& entity);

// What a control does: call `operation` of the component of type `component` on `target` (with
// `argument` if given), or set `activate`'s active flag to `value`.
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
  static nlohmann::json Encode(const ControlBinding& value, const WriteContext& ctx);
};

// A control's bindings run in order: `onDown` when the finger goes down on it, `onUp` when that
// finger comes up (wherever it is by then), and `onPress` after `onUp` when the finger comes up
// over the same control and the control is still interactable.
class Control : public Component {
 public:
  bool interactable = true;
  std::vector<ControlBinding> onPress;
  std::vector<ControlBinding> onDown;
  std::vector<ControlBinding> onUp;

  // Run the bindings of a completed press, of a finger down and of a finger up.
  void Press();
  void Down();
  void Up();
  // Interactable itself, live, and inside no non-interactable canvas group.
  bool IsInteractable() const;

 private:
  void Run(const std::vector<ControlBinding>& bindings);
};

// Every control press is reported on the diagnostics channel, before its bindings run, as
// {"press": entity path}.

// The canvas module: registers the canvas types; in the input stage it turns pointer downs and
// ups into control downs, ups and presses; in the animation stage it lays out the layout groups.
class CanvasModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
  void InputStage(Engine& engine) override;
  void AnimationStage(Engine& engine, float dt) override;

  // The live canvases in lookup order (loaded scenes in load order, entities depth-first), looked
  // for again only when a canvas starts or stops being live.
  const std::vector<Canvas*>& LiveCanvases(Engine& engine);

 private:
  Ref<Component> pressed_;  // the control the finger went down on
  std::vector<Canvas*> canvases_;
  uint64_t canvasesSeen_ = ~uint64_t{0};
};

// The live canvases of the loaded scenes in draw order: by sortOrder, then in lookup order.
std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine);
// The same into `out`, whose storage is kept from call to call (for a caller that asks every frame).
void CanvasesInDrawOrder(Engine& engine, std::vector<Canvas*>& out);
// The canvas's entity and its active descendants in draw order (parents before their children,
// earlier siblings first); a nested canvas is left out with its subtree (it is drawn as a canvas
// of its own).
void ForEachInDrawOrder(const Canvas& canvas, const std::function<void(const Entity&)>& visit);

// The topmost raycast target under a screen point, and the control it belongs to (or nullptr).
Control* ControlAt(Engine& engine, Vec2 screen);

// Group alpha of an entity: its own and its ancestors' canvas groups multiplied.
float GroupAlpha(const Entity& e);

}  // namespace eng
