// Canvas geometry, hit testing, control presses and the registration of the canvas types.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/Log.h"

namespace eng {

// ---------------------------------------------------------------- colours

std::string FieldCodec<Color>::Decode(const nlohmann::json& v, Color& out, ReadContext&) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      auto byte = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
      out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
      return {};
    }
    return "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + Describe(v);
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1)
        return "colour components are numbers from 0 to 1, got " + Describe(v[i]);
      c[i] = v[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return {};
  }
  return "expected a colour ([r, g, b, a] or \"#rrggbb\"), got " + Describe(v);
}

// ---------------------------------------------------------------- geometry

float Canvas::ScaleFor(Vec2 screen) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen, Vec2 screenSize) const {
  const float s = ScaleFor(screenSize);
  return {(screen.x - screenSize.x / 2) / s, (screenSize.y / 2 - screen.y) / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 p, Vec2 screenSize) const {
  const float s = ScaleFor(screenSize);
  return {screenSize.x / 2 + p.x * s, screenSize.y / 2 - p.y * s};
}

bool RectArea::Rect::Contains(Vec2 p) const {
  return std::abs(p.x - center.x) <= size.x / 2 && std::abs(p.y - center.y) <= size.y / 2;
}

Canvas* RectArea::OwningCanvas() const { return GetEntity().FindInAncestors<Canvas>(); }

RectArea::Rect RectArea::CanvasRect() const {
  Rect parentRect{{0, 0}, {0, 0}};
  const Entity* parent = GetEntity().Parent();
  const RectArea* parentArea = nullptr;
  for (const Entity* e = parent; e && !parentArea; e = e->Parent()) {
    parentArea = e->Get<RectArea>();
    if (e->Get<Canvas>()) break;
  }
  if (parentArea && !GetEntity().Get<Canvas>()) {
    parentRect = parentArea->CanvasRect();
  } else if (const Canvas* canvas = OwningCanvas()) {
    parentRect = {{0, 0}, canvas->referenceResolution};
  }
  if (stretch) return parentRect;
  return {parentRect.center + position, size};
}

Vec2 RectArea::ScreenCenter(Vec2 screenSize) const {
  const Canvas* canvas = OwningCanvas();
  const Vec2 c = CanvasRect().center;
  return canvas ? canvas->CanvasToScreen(c, screenSize) : c;
}

float GroupAlpha(const Entity& e) {
  float alpha = 1;
  for (const Entity* p = &e; p; p = p->Parent())
    for (auto* g : p->GetAll<CanvasGroup>())
      if (g->IsActiveAndEnabled()) alpha *= g->alpha;
  return alpha;
}

// ---------------------------------------------------------------- controls

namespace {

Component* FindComponentByTypeName(Entity& target, std::string_view typeName) {
  Engine& engine = Engine::Current();
  const ClassInfo* wanted = engine.Types().Find(typeName);
  if (!wanted) return nullptr;
  for (auto& c : target.Components()) {
    const Component& component = *c;
    const ClassInfo* info = engine.Types().Find(typeid(component));
    if (info && info->IsA(*wanted)) return c.get();
  }
  return nullptr;
}

bool GroupsAllow(const Entity& e, bool CanvasGroup::*flag) {
  for (const Entity* p = &e; p; p = p->Parent())
    for (auto* g : p->GetAll<CanvasGroup>())
      if (g->IsActiveAndEnabled() && !(g->*flag)) return false;
  return true;
}

// Walks a canvas depth-first (draw order) and keeps the last raycast target under the point.
void Raycast(const Entity& e, Vec2 point, const Entity*& hit) {
  if (!e.ActiveInHierarchy()) return;
  if (const RectArea* area = e.Get<RectArea>(); area && area->IsActiveAndEnabled()) {
    const Image* image = e.Get<Image>();
    const Label* label = e.Get<Label>();
    const bool target = (image && image->IsActiveAndEnabled() && image->raycastTarget) ||
                        (label && label->IsActiveAndEnabled() && label->raycastTarget) || e.Get<Control>();
    if (target && GroupsAllow(e, &CanvasGroup::blocksRaycasts) && area->CanvasRect().Contains(point)) hit = &e;
  }
  for (auto& child : e.Children())
    if (!child->Get<Canvas>()) Raycast(*child, point, hit);
}

}  // namespace

bool Control::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && GroupsAllow(GetEntity(), &CanvasGroup::interactable);
}

namespace {
std::function<void(const Control&)>& PressObserver() {
  static std::function<void(const Control&)> observer;
  return observer;
}
}  // namespace

void SetControlPressObserver(std::function<void(const Control&)> observer) { PressObserver() = std::move(observer); }

void Control::Press() {
  if (const auto& observer = PressObserver()) observer(*this);
  const std::vector<ControlBinding> bindings = onPress;  // a binding may change the list
  for (const ControlBinding& b : bindings) {
    if (!b.operation.empty()) {
      Entity* target = b.target.Get();
      Component* c = target ? FindComponentByTypeName(*target, b.component) : nullptr;
      if (!c) {
        Log::Error(GetEntity().Path() + ": control target has no " + b.component);
        continue;
      }
      c->CallOperation(b.operation, b.argument.value_or(OpArg{}));
    } else if (Entity* e = b.activate.Get()) {
      e->SetActiveSelf(b.value);
    }
  }
}

Control* ControlAt(Engine& engine, Vec2 screen) {
  std::vector<Canvas*> canvases = engine.FindAllOfType<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  const Entity* hit = nullptr;
  for (const Canvas* canvas : canvases) {
    if (!canvas->IsActiveAndEnabled()) continue;
    const Entity* inCanvas = nullptr;
    Raycast(canvas->GetEntity(), canvas->ScreenToCanvas(screen, engine.ScreenSize()), inCanvas);
    if (inCanvas) hit = inCanvas;
  }
  return hit ? hit->FindInAncestors<Control>() : nullptr;
}

void CanvasModule::InputStage(Engine& engine) {
  Ref<Component>& pressed = pressed_;
  // Each press and release is hit-tested where it happened, in order, so a quick flick or a
  // release followed by the next touch within one frame is read as the finger did it.
  for (const PointerInput::Event& event : engine.Pointer().FrameEvents()) {
    if (event.kind == PointerInput::Kind::Down) {
      Control* c = ControlAt(engine, event.position);
      pressed = c && c->IsInteractable() ? c : nullptr;
    } else if (event.kind == PointerInput::Kind::Up) {
      Control* down = dynamic_cast<Control*>(pressed.Get());
      pressed = nullptr;
      if (down && down == ControlAt(engine, event.position) && down->IsInteractable()) down->Press();
    }
  }
}

// ---------------------------------------------------------------- bindings in data

std::string FieldCodec<ControlBinding>::Decode(const nlohmann::json& v, ControlBinding& out, ReadContext& ctx) {
  if (!v.is_object()) return "expected a binding object, got " + Describe(v);
  out = ControlBinding{};
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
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
  if (!out.target) return "target: expected an entity path";
  err = FieldCodec<std::string>::Decode(v["component"], out.component, ctx);
  if (err.empty()) err = FieldCodec<std::string>::Decode(v["operation"], out.operation, ctx);
  if (!err.empty()) return err;
  if (v.contains("argument")) {
    const auto& a = v["argument"];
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
  if (!FindComponentByTypeName(*out.target.Get(), out.component))
    return "the entity '" + out.target->Path() + "' has no " + out.component;
  const OperationInfo* op = type->FindOperation(out.operation);
  if (!op) return out.component + " has no operation '" + out.operation + "'";
  ArgKind given = out.argument ? ArgKindOf(*out.argument) : ArgKind::None;
  if (given == ArgKind::Int && op->arg == ArgKind::Float) given = ArgKind::Float;
  if (given != op->arg)
    return out.component + "." + out.operation + " takes " + std::string(ArgKindName(op->arg)) + ", not " +
           std::string(ArgKindName(given));
  return {};
}

// ---------------------------------------------------------------- registration

void CanvasModule::RegisterTypes(TypeRegistry& types) {
  types.AddComponentType<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortOrder", &Canvas::sortOrder);
  types.AddComponentType<RectArea>("RectArea")
      .Field("position", &RectArea::position)
      .Field("size", &RectArea::size)
      .Field("stretch", &RectArea::stretch);
  types.AddComponentType<Label>("Label")
      .Field("text", &Label::text)
      .Field("fontSize", &Label::fontSize)
      .Field("color", &Label::color)
      .Field("alignment", &Label::alignment)
      .Field("raycastTarget", &Label::raycastTarget);
  types.AddComponentType<Image>("Image")
      .Field("color", &Image::color)
      .Field("sprite", &Image::sprite)
      .Field("filled", &Image::filled)
      .Field("fillAmount", &Image::fillAmount)
      .Field("raycastTarget", &Image::raycastTarget);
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
  types.AddComponentType<Control>("Control")
      .Field("interactable", &Control::interactable)
      .Field("onPress", &Control::onPress)
      .Operation("Press", &Control::Press);
}

}  // namespace eng
