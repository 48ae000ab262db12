// Canvas geometry, hit testing, control presses and the registration of the canvas types.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Diagnostics.h"
#include "platform/services/Log.h"

namespace eng {

// ---------------------------------------------------------------- geometry

float Canvas::ScaleFor(Vec2 screen) const {
  // With no usable reference resolution, one canvas unit is one pixel. Otherwise the smaller ratio
  // wins, so the whole reference area fits the screen: 1920x1080 shown on 1280x1024 gives
  // min(0.667, 0.948) = 0.667, with room left over above and below.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen, Vec2 screenSize) const {
  const float s = ScaleFor(screenSize);
  // A screen of zero size scales to 0; returning the canvas centre avoids the division below.
  if (s <= 0) return {0, 0};
  // Canvas coordinates start at the screen's centre with y up, while screen pixels start at the
  // top left with y down, hence the swapped order in the y term. At scale 0.5 on an 800x600
  // screen, pixel (500, 200) becomes (200, 200).
  return {(screen.x - screenSize.x / 2) / s, (screenSize.y / 2 - screen.y) / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 p, Vec2 screenSize) const {
  const float s = ScaleFor(screenSize);
  return {screenSize.x / 2 + p.x * s, screenSize.y / 2 - p.y * s};
}

Vec3 Canvas::CanvasToWorld(Vec2 p) const { return GetTransform().TransformPoint({p.x, p.y, 0}); }

Vec2 Canvas::WorldToCanvas(const Vec3& world) const {
  // The depth is dropped, so a point in front of or behind the canvas plane is projected straight
  // onto it.
  const Vec3 local = GetTransform().InverseTransformPoint(world);
  return {local.x, local.y};
}

bool RectArea::Rect::Contains(Vec2 p) const {
  // Edges count as inside, but a rectangle without width or height contains nothing, not even its
  // own centre.
  return size.x > 0 && size.y > 0 && std::abs(p.x - center.x) <= size.x / 2 && std::abs(p.y - center.y) <= size.y / 2;
}

Canvas* RectArea::OwningCanvas() const { return GetEntity().FindInAncestors<Canvas>(); }

// A canvas on the same entity decides the size before anything else. A stretched area takes the
// size of the nearest ancestor that has a RectArea or a Canvas, and that area resolves itself in
// turn, so a chain of stretched areas ends at the first fixed size or canvas. With neither above
// it, the stored size is used.
Vec2 RectArea::ResolvedSize() const {
  if (const Canvas* own = GetEntity().Get<Canvas>()) return own->referenceResolution;
  if (!stretch) return size;
  for (const Entity* e = GetEntity().Parent(); e; e = e->Parent()) {
    if (const RectArea* above = e->Get<RectArea>()) return above->ResolvedSize();
    if (const Canvas* canvas = e->Get<Canvas>()) return canvas->referenceResolution;
  }
  return size;
}

// Gathers what is needed to place an area on its canvas and on the screen. The screen size only
// affects the pixel scale and the origin; centre, size and scale are in canvas units.
RectPlacement CanvasPlacement(const RectArea& area, Vec2 screenSize) {
  RectPlacement p;
  const Entity& entity = area.GetEntity();
  p.canvas = area.OwningCanvas();
  p.size = area.ResolvedSize();
  const Entity* canvasEntity = p.canvas ? &p.canvas->GetEntity() : nullptr;
  // Local scales multiply up to the canvas but without the canvas entity's own, because
  // WorldToCanvas already removes that one from the centre. Without a canvas the walk goes on to
  // the root.
  for (const Entity* e = &entity; e && e != canvasEntity; e = e->Parent()) {
    const Vec3& s = e->GetTransform().LocalScale();
    p.scale = {p.scale.x * s.x, p.scale.y * s.y};
  }
  // Without a canvas, world x and y serve as the centre, and the pixel scale and screen origin
  // keep their defaults.
  if (!p.canvas) {
    const Vec3 at = entity.GetTransform().Position();
    p.center = {at.x, at.y};
    return p;
  }
  p.center = p.canvas->WorldToCanvas(entity.GetTransform().Position());
  p.pixelsPerUnit = p.canvas->ScaleFor(screenSize);
  p.screenOrigin = {screenSize.x / 2, screenSize.y / 2};
  return p;
}

RectArea::Rect RectPlacement::Bounds() const {
  // A negative scale mirrors the area but must not give a negative size, which Contains would
  // treat as empty.
  return {center, {size.x * std::abs(scale.x), size.y * std::abs(scale.y)}};
}

Vec2 RectPlacement::ToScreen(Vec2 q) const {
  return {screenOrigin.x + q.x * pixelsPerUnit, screenOrigin.y - q.y * pixelsPerUnit};
}

Vec2 RectPlacement::ToCanvas(Vec2 q) const {
  // The inverse of ToScreen; a scale of zero has no inverse, so the centre is returned instead.
  if (pixelsPerUnit <= 0) return {0, 0};
  return {(q.x - screenOrigin.x) / pixelsPerUnit, (screenOrigin.y - q.y) / pixelsPerUnit};
}

RectArea::Rect RectArea::CanvasRect() const {
  // Bounds uses neither the pixel scale nor the screen origin, so the result stays the same
  // whatever the screen size.
  return CanvasPlacement(*this, GetEngine().ScreenSize()).Bounds();
}

Vec2 RectArea::ScreenCenter(Vec2 screenSize) const {
  const RectPlacement p = CanvasPlacement(*this, screenSize);
  return p.ToScreen(p.center);
}

// Goes from screen to canvas, to world, and then into this area's own space, so its full transform
// counts, unlike Bounds, which uses only position and scale. Empty when there is no canvas, or
// when a zero scale leaves no way back into local space.
std::optional<Vec2> RectArea::ScreenToLocalPoint(Vec2 screen, Vec2 screenSize) const {
  const Canvas* canvas = OwningCanvas();
  if (!canvas) return std::nullopt;
  const Vec3 scale = GetTransform().LossyScale();
  if (scale.x == 0 || scale.y == 0) return std::nullopt;
  const Vec3 world = canvas->CanvasToWorld(canvas->ScreenToCanvas(screen, screenSize));
  const Vec3 local = GetTransform().InverseTransformPoint(world);
  return Vec2{local.x, local.y};
}

Vec3 RectArea::LocalPointToWorld(Vec2 local) const { return GetTransform().TransformPoint({local.x, local.y, 0}); }

// Multiplies the alpha of the active groups on the entity and all its ancestors: two nested groups
// at 0.5 give 0.25. A disabled group has no effect.
float GroupAlpha(const Entity& e) {
  float alpha = 1;
  // Walked without collecting the groups: this runs for every drawn control every frame.
  for (const Entity* p = &e; p; p = p->Parent())
    for (const auto& c : p->Components())
      if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->IsActiveAndEnabled()) alpha *= g->alpha;
  return alpha;
}

// ---------------------------------------------------------------- images

void Image::SetFillAmount(float amount) { fillAmount_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f; }

// Cuts the rectangle to the filled fraction while keeping the edge at the fill origin in place.
// With width 100, centre 0 and amount 0.25 from the left, the size becomes 25 and the centre moves
// by -37.5, so the part spans -50 to -25.
RectArea::Rect Image::ShownPart(const RectArea::Rect& bounds) const {
  if (!filled) return bounds;
  RectArea::Rect part = bounds;
  if (fillMethod == FillMethod::Horizontal) {
    part.size.x = bounds.size.x * fillAmount_;
    const float shift = (bounds.size.x - part.size.x) / 2;
    part.center.x += fillOrigin == FillOrigin::Right ? shift : -shift;
  } else {
    // Anything but Top fills from the bottom here, just as anything but Right fills from the left
    // above.
    part.size.y = bounds.size.y * fillAmount_;
    const float shift = (bounds.size.y - part.size.y) / 2;
    part.center.y += fillOrigin == FillOrigin::Top ? shift : -shift;
  }
  return part;
}

// ---------------------------------------------------------------- layout

namespace {

// The size a layout group gives a child: its LayoutElement's preferred sizes where set.
Vec2 LayoutSize(const Entity& child, RectArea& area) {
  Vec2 size = area.ResolvedSize();
  if (const LayoutElement* le = child.Get<LayoutElement>(); le && le->Enabled()) {
    // A negative preferred size means unset, so zero is a real size.
    if (le->preferredWidth >= 0) size.x = le->preferredWidth;
    if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    if (le->preferredWidth >= 0 || le->preferredHeight >= 0) {
      // The result is written back so that later calls to ResolvedSize, as in the second pass of
      // Rebuild, agree with it. Stretch must go off, or the stored size would be ignored. Both
      // axes are stored: with only a width preferred, the height is fixed at what it resolved to
      // now.
      area.size = size;
      area.stretch = false;
    }
  }
  return size;
}

bool InLayout(const Entity& child) {
  if (!child.ActiveInHierarchy()) return false;
  // Own flags, not liveness: a group enabled with its subtree lays out before its children are enabled.
  const RectArea* area = child.Get<RectArea>();
  if (!area || !area->Enabled()) return false;
  const LayoutElement* le = child.Get<LayoutElement>();
  // A disabled LayoutElement cannot take its child out of the layout.
  return !(le && le->Enabled() && le->ignoreLayout);
}

}  // namespace

// Places the children in two passes: the first applies their sizes and measures the run, the
// second sets their positions. Both must skip the same children, or the measured length would not
// match what is placed.
void LayoutGroup::Rebuild() {
  const RectArea* own = GetEntity().Get<RectArea>();
  // Without a RectArea the box is a point, and the children are laid out relative to the entity's
  // origin.
  const Vec2 box = own ? own->ResolvedSize() : Vec2{0, 0};
  const bool row = direction == LayoutDirection::Horizontal;
  const float boxLength = row ? box.x : box.y;
  // The run's length along the axis, then each child from the leading edge (left, or top).
  float run = 0;
  int count = 0;
  for (auto& child : GetEntity().Children()) {
    if (!InLayout(*child)) continue;
    const Vec2 size = LayoutSize(*child, *child->Get<RectArea>());
    const Vec3& scale = child->GetTransform().LocalScale();
    run += row ? size.x * std::abs(scale.x) : size.y * std::abs(scale.y);
    ++count;
  }
  // Spacing lies only between children, so a single child adds none.
  if (count > 1) run += spacing * static_cast<float>(count - 1);
  // For a box of 300 with two children of 100, spacing 20 and padding 10, the run is 220. It
  // begins at 10 for Start, 40 for Center and 70 for End. Center ignores the padding. A run longer
  // than the box is not shrunk; it overflows.
  float at = padding;
  if (alignment == LayoutAlignment::Center) at = (boxLength - run) / 2;
  else if (alignment == LayoutAlignment::End) at = boxLength - padding - run;
  for (auto& child : GetEntity().Children()) {
    if (!InLayout(*child)) continue;
    const RectArea& area = *child->Get<RectArea>();
    const Vec3& scale = child->GetTransform().LocalScale();
    // ResolvedSize is enough here because the first pass already stored any preferred size.
    const float length = row ? area.ResolvedSize().x * std::abs(scale.x) : area.ResolvedSize().y * std::abs(scale.y);
    Vec3 position = child->GetTransform().LocalPosition();
    // In the example above, aligned to Start, the first child's centre is 10 + 50 - 150 = -90 and
    // the second's is 130 + 50 - 150 = 30.
    const float centre = at + length / 2 - boxLength / 2;  // from the box's centre, along the reading direction
    // The cross axis is reset to 0, so children are centred on it; depth is kept. A column negates
    // the value because it reads downwards while canvas y points up.
    if (row) position = {centre, 0, position.z};
    else position = {0, -centre, position.z};
    child->GetTransform().SetLocalPosition(position);
    at += length + spacing;
  }
}

// Lays out at once, so the children are in place before the next animation stage.
void LayoutGroup::OnEnabled() { Rebuild(); }

// Works from the top down, because a parent's group may set the size of a child that the child's
// own group then reads as its box. An inactive entity ends the walk for its whole subtree.
void RebuildLayout(Entity& entity) {
  if (!entity.ActiveInHierarchy()) return;
  for (LayoutGroup* group : entity.GetAll<LayoutGroup>())
    if (group->IsActiveAndEnabled()) group->Rebuild();
  for (auto& child : entity.Children()) RebuildLayout(*child);
}

void CanvasModule::AnimationStage(Engine& engine, float) {
  // Every live group is laid out again in each animation stage, so anything else that moves a
  // laid-out child is overwritten here.
  for (LayoutGroup* group : engine.Live<LayoutGroup>()) group->Rebuild();
}

// Returns a cached list that is collected again only when the engine's change counter for canvases
// differs from the one last seen. The reference is to the module's own list, whose content changes
// with the next refresh.
const std::vector<Canvas*>& CanvasModule::LiveCanvases(Engine& engine) {
  const uint64_t changes = engine.Live<Canvas>().Changes();
  if (changes != canvasesSeen_) {
    canvasesSeen_ = changes;
    canvases_ = engine.FindAllOfType<Canvas>();
    std::erase_if(canvases_, [](const Canvas* c) { return !c->IsActiveAndEnabled(); });
  }
  return canvases_;
}

// ---------------------------------------------------------------- controls

namespace {

// Finds the first component whose registered type is the named one or derives from it, so a
// binding may name a base type. Null when the name is not registered or nothing on the entity
// matches.
Component* FindComponentByTypeName(Entity& target, std::string_view typeName) {
  Engine& engine = Engine::Current();
  const ClassInfo* wanted = engine.Types().Find(typeName);
  if (!wanted) return nullptr;
  for (auto& c : target.Components()) {
    const Component& component = *c;
    // Applied to a reference to a polymorphic object, typeid gives the actual derived type, not
    // Component.
    const ClassInfo* info = engine.Types().Find(typeid(component));
    if (info && info->IsA(*wanted)) return c.get();
  }
  return nullptr;
}

// The member pointer lets one walk serve both interactable and blocksRaycasts. A single active
// group with the flag off, on the entity or any ancestor, decides; a nested group cannot turn it
// back on.
bool GroupsAllow(const Entity& e, bool CanvasGroup::*flag) {
  for (const Entity* p = &e; p; p = p->Parent())
    for (auto* g : p->GetAll<CanvasGroup>())
      if (g->IsActiveAndEnabled() && !(g->*flag)) return false;
  return true;
}

bool IsRaycastTarget(const Entity& e) {
  const Image* image = e.Get<Image>();
  const RawImage* raw = e.Get<RawImage>();
  const Label* label = e.Get<Label>();
  // Graphics count only while active and marked as targets. A Control counts by its presence
  // alone, even when disabled, so it still covers what lies beneath it.
  return (image && image->IsActiveAndEnabled() && image->raycastTarget) ||
         (raw && raw->IsActiveAndEnabled() && raw->raycastTarget) ||
         (label && label->IsActiveAndEnabled() && label->raycastTarget) || e.Get<Control>();
}

// Visits a parent before its children and siblings in list order, so whatever comes later is drawn
// on top. A child with its own Canvas is left out with its subtree, since that canvas is walked
// separately at its own sort order.
void VisitInDrawOrder(const Entity& e, const std::function<void(const Entity&)>& visit) {
  if (!e.ActiveInHierarchy()) return;
  visit(e);
  for (auto& child : e.Children())
    if (!child->Get<Canvas>()) VisitInDrawOrder(*child, visit);
}

}  // namespace

void ForEachInDrawOrder(const Canvas& canvas, const std::function<void(const Entity&)>& visit) {
  VisitInDrawOrder(canvas.GetEntity(), visit);
}

void CanvasesInDrawOrder(Engine& engine, std::vector<Canvas*>& out) {
  out.clear();
  CanvasModule* module = engine.FindModule<CanvasModule>();
  if (!module) return;
  // A copy, so that sorting leaves the module's cached list as it is. The order is worked out on
  // each call, and a changed sortOrder therefore takes effect at once.
  out = module->LiveCanvases(engine);
  // Few canvases: an insertion sort, stable and without the buffer std::stable_sort would allocate.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j]->sortOrder < out[j - 1]->sortOrder; --j) std::swap(out[j], out[j - 1]);
}

std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine) {
  std::vector<Canvas*> canvases;
  CanvasesInDrawOrder(engine, canvases);
  return canvases;
}

bool Control::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && GroupsAllow(GetEntity(), &CanvasGroup::interactable);
}

void Control::Press() {
  // Reported before the bindings run, since they may change the hierarchy that the path is built
  // from. Press does not check IsInteractable itself; InputStage does that for pointer input.
  if (Diagnostics::Listening()) Diagnostics::Report({{"press", GetEntity().Path()}});
  Run(onPress);
}

void Control::Down() { Run(onDown); }
void Control::Up() { Run(onUp); }

void Control::Run(const std::vector<ControlBinding>& list) {
  const std::vector<ControlBinding> bindings = list;  // a binding may change the list
  for (const ControlBinding& b : bindings) {
    // A non-empty operation selects the call form of a binding; otherwise it switches an entity on
    // or off. Encode makes the same choice.
    if (!b.operation.empty()) {
      Entity* target = b.target.Get();
      Component* c = target ? FindComponentByTypeName(*target, b.component) : nullptr;
      // A target that is gone or lacks the component is logged, and the remaining bindings still
      // run.
      if (!c) {
        Log::Error(GetEntity().Path() + ": control target has no " + b.component);
        continue;
      }
      c->CallOperation(b.operation, b.argument.value_or(OpArg{}));
    } else if (Entity* e = b.activate.Get()) {
      // Reached only while the entity exists; an empty reference is passed over without a log
      // entry.
      e->SetActiveSelf(b.value);
    }
  }
}

// Finds the topmost raycast target under the point, then the control on it or above it in the
// hierarchy. A plain image in front, with no control among its ancestors, therefore gives null and
// blocks the button behind it.
Control* ControlAt(Engine& engine, Vec2 screen) {
  const Entity* hit = nullptr;
  for (const Canvas* canvas : CanvasesInDrawOrder(engine)) {
    // Converted for each canvas, because each has its own reference resolution and scale.
    const Vec2 point = canvas->ScreenToCanvas(screen, engine.ScreenSize());
    // The last target under the point in draw order is the topmost.
    ForEachInDrawOrder(*canvas, [&](const Entity& e) {
      const RectArea* area = e.Get<RectArea>();
      if (area && area->IsActiveAndEnabled() && IsRaycastTarget(e) && GroupsAllow(e, &CanvasGroup::blocksRaycasts) &&
          CanvasPlacement(*area, engine.ScreenSize()).Bounds().Contains(point))
        hit = &e;
    });
  }
  // Later canvases overwrite the hit of earlier ones, so the highest sort order wins.
  return hit ? hit->FindInAncestors<Control>() : nullptr;
}

void CanvasModule::InputStage(Engine& engine) {
  // Each down and up is hit-tested where it happened, in order, so a quick flick or a release
  // followed by the next touch within one frame is read as the finger did it.
  for (const PointerInput::Event& event : engine.Pointer().FrameEvents()) {
    if (event.kind == PointerInput::Kind::Down) {
      Control* c = ControlAt(engine, event.position);
      // A down on nothing, or on a control that is not interactable, clears the pressed control,
      // so the next up does nothing.
      pressed_ = c && c->IsInteractable() ? c : nullptr;
      if (pressed_) c->Down();
    } else if (event.kind == PointerInput::Kind::Up) {
      // The reference is kept aside and the member cleared before any binding runs, so this press
      // is over whatever the bindings do.
      const Ref<Component> down = pressed_;
      pressed_ = nullptr;
      // The cast holds because this method stores only controls in pressed_.
      auto* control = static_cast<Control*>(down.Get());
      // A control destroyed or deactivated since the down gets neither Up nor Press.
      if (!control || !control->IsActiveAndEnabled()) continue;
      control->Up();
      // Up's bindings may have destroyed the control, so the reference is tested again before the
      // pointer is used. A press also needs the control to be interactable still and the finger to
      // be lifted over it; sliding off gives Up alone.
      if (down && control->IsInteractable() && control == ControlAt(engine, event.position)) control->Press();
    }
  }
}

// ---------------------------------------------------------------- bindings in data

std::string FieldCodec<ControlBinding>::Decode(const nlohmann::json& v, ControlBinding& out, ReadContext& ctx) {
  // Returns an empty string on success and otherwise the message to show. Targets and argument
  // kinds are checked here, so a wrong binding is reported on reading and not at the first press.
  if (!v.is_object()) return "expected a binding object, got " + Describe(v);
  // Starts from defaults, so nothing from a former value remains when a key is absent.
  out = ControlBinding{};
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    // Unknown keys are errors, so a misspelt optional key such as "argument" is not silently
    // dropped.
    if (k != "target" && k != "component" && k != "operation" && k != "argument" && k != "activate" && k != "value")
      return "unknown binding key '" + k + "'";
  }
  if (v.contains("activate")) {
    if (v.contains("operation")) return "a binding either calls an operation or activates an entity, not both";
    std::string err = FieldCodec<Ref<Entity>>::Decode(v["activate"], out.activate, ctx);
    if (!err.empty()) return "activate: " + err;
    if (v.contains("value")) {
      err = FieldCodec<bool>::Decode(v["value"], out.value, ctx);
      if (!err.empty()) return "value: " + err;
    }
    return {};
  }
  if (!v.contains("target") || !v.contains("component") || !v.contains("operation"))
    return "a binding needs \"target\", \"component\" and \"operation\" (or \"activate\")";
  std::string err = FieldCodec<Ref<Entity>>::Decode(v["target"], out.target, ctx);
  if (!err.empty()) return "target: " + err;
  // Decoding can succeed and still leave the reference empty; the component checks below
  // dereference it.
  if (!out.target) return "target: expected an entity path";
  err = FieldCodec<std::string>::Decode(v["component"], out.component, ctx);
  if (err.empty()) err = FieldCodec<std::string>::Decode(v["operation"], out.operation, ctx);
  if (!err.empty()) return err;
  if (v.contains("argument")) {
    const auto& a = v["argument"];
    // The order of the tests matters: is_number is also true for integers, so they must be caught
    // first to be stored as int. Going through the int codec lets its error reach the caller.
    if (a.is_boolean()) out.argument = OpArg{a.get<bool>()};
    else if (a.is_number_integer()) {
      int value = 0;
      if (std::string intError = FieldCodec<int>::Decode(a, value, ctx); !intError.empty()) return "argument: " + intError;
      out.argument = OpArg{value};
    }
    else if (a.is_number()) out.argument = OpArg{a.get<float>()};
    else if (a.is_string()) out.argument = OpArg{a.get<std::string>()};
    else return "argument: expected a number, a bool or a string, got " + Describe(a);
  }
  // The operation must exist on that component type and take the argument given.
  Engine& engine = Engine::Current();
  const ClassInfo* type = engine.Types().Find(out.component);
  if (!type || type->kind != ClassInfo::Kind::Component) return "unknown component '" + out.component + "'";
  // The component must already be on the target entity when the binding is read.
  if (!FindComponentByTypeName(*out.target.Get(), out.component))
    return "the entity '" + out.target->Path() + "' has no " + out.component;
  const OperationInfo* op = type->FindOperation(out.operation);
  if (!op) return out.component + " has no operation '" + out.operation + "'";
  // A missing argument counts as the kind None, so leaving one out is an error for an operation
  // that takes one.
  ArgKind given = out.argument ? ArgKindOf(*out.argument) : ArgKind::None;
  // Lets data write 1 where a float is expected; the reverse, 1.5 for an int operation, is
  // refused. Only the kind being compared changes, while the stored argument stays an int.
  if (given == ArgKind::Int && op->arg == ArgKind::Float) given = ArgKind::Float;
  if (given != op->arg)
    return out.component + "." + out.operation + " takes " + std::string(ArgKindName(op->arg)) + ", not " +
           std::string(ArgKindName(given));
  return {};
}

nlohmann::json FieldCodec<ControlBinding>::Encode(const ControlBinding& b, const WriteContext& ctx) {
  nlohmann::json out = nlohmann::json::object();
  // Writes just the keys of the form in use, because Decode refuses an object with both "activate"
  // and "operation".
  if (b.operation.empty()) {
    out["activate"] = FieldCodec<Ref<Entity>>::Encode(b.activate, ctx);
    out["value"] = b.value;
    return out;
  }
  out["target"] = FieldCodec<Ref<Entity>>::Encode(b.target, ctx);
  out["component"] = b.component;
  out["operation"] = b.operation;
  if (b.argument) {
    // The empty alternative has no JSON value, so the key is left out, and Decode reads that as no
    // argument.
    std::visit(
        [&](const auto& a) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(a)>, std::monostate>) out["argument"] = a;
        },
        *b.argument);
  }
  return out;
}

// ---------------------------------------------------------------- registration

void CanvasModule::RegisterTypes(TypeRegistry& types) {
  // The numbers tie the names used in data to the enumerators, so reordering an enum means
  // changing its table too.
  types.AddEnumType<FillMethod>("FillMethod", {{"Horizontal", 0}, {"Vertical", 1}});
  types.AddEnumType<FillOrigin>("FillOrigin", {{"Left", 0}, {"Right", 1}, {"Bottom", 2}, {"Top", 3}});
  types.AddEnumType<LayoutDirection>("LayoutDirection", {{"Horizontal", 0}, {"Vertical", 1}});
  types.AddEnumType<LayoutAlignment>("LayoutAlignment", {{"Start", 0}, {"Center", 1}, {"End", 2}});
  // Bindings find components and operations by the names registered here, so renaming one makes
  // existing data that uses it fail to decode.
  types.AddComponentType<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortOrder", &Canvas::sortOrder);
  types.AddComponentType<RectArea>("RectArea").Field("size", &RectArea::size).Field("stretch", &RectArea::stretch);
  types.AddComponentType<Label>("Label")
      .Field("text", &Label::text)
      .Field("fontSize", &Label::fontSize)
      .Field("color", &Label::color)
      .Field("alignment", &Label::alignment)
      .Field("verticalAlignment", &Label::verticalAlignment)
      .Field("raycastTarget", &Label::raycastTarget);
  // fillAmount goes through its setter, so values from data are clamped to 0..1 and non-finite
  // ones become 0, as when set from code.
  types.AddComponentType<Image>("Image")
      .Field("color", &Image::color)
      .Field("sprite", &Image::sprite)
      .Field("filled", &Image::filled)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
      .Field("raycastTarget", &Image::raycastTarget);
  types.AddComponentType<RawImage>("RawImage")
      .Field("texture", &RawImage::texture)
      .Field("color", &RawImage::color)
      .Field("raycastTarget", &RawImage::raycastTarget);
  types.AddComponentType<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("interactable", &CanvasGroup::interactable);
  types.AddComponentType<LayoutElement>("LayoutElement")
      .Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::minWidth)
      .Field("minHeight", &LayoutElement::minHeight)
      .Field("preferredWidth", &LayoutElement::preferredWidth)
      .Field("preferredHeight", &LayoutElement::preferredHeight)
      .Field("flexibleWidth", &LayoutElement::flexibleWidth)
      .Field("flexibleHeight", &LayoutElement::flexibleHeight);
  types.AddComponentType<LayoutGroup>("LayoutGroup")
      .Field("direction", &LayoutGroup::direction)
      .Field("alignment", &LayoutGroup::alignment)
      .Field("spacing", &LayoutGroup::spacing)
      .Field("padding", &LayoutGroup::padding)
      .Operation("Rebuild", &LayoutGroup::Rebuild);
  // Registered as operations, these let one control's binding press another. Such calls go
  // straight to the method, without the hit test and interactable check of InputStage.
  types.AddComponentType<Control>("Control")
      .Field("interactable", &Control::interactable)
      .Field("onPress", &Control::onPress)
      .Field("onDown", &Control::onDown)
      .Field("onUp", &Control::onUp)
      .Operation("Press", &Control::Press)
      .Operation("Down", &Control::Down)
      .Operation("Up", &Control::Up);
}

}  // namespace eng
