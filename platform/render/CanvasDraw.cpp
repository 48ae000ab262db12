// Turning the canvases into drawing items: rectangles, images (whole or filled) and labels, with
// each entity's canvas group alpha, in the same order as the finger's hit test walks them.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"

namespace eng {

namespace {

struct CanvasView {
  const Canvas& canvas;
  Vec2 screen;
  float scale;
};

// The rectangle of an area in screen pixels: top-left corner and size.
void ScreenRect(const CanvasView& view, const RectArea& area, Vec2& min, Vec2& size) {
  const RectArea::Rect r = area.CanvasRect();
  min = view.canvas.CanvasToScreen({r.center.x - r.size.x / 2, r.center.y + r.size.y / 2}, view.screen);
  size = r.size * view.scale;
}

void DrawEntity(const CanvasView& view, const Entity& e, std::vector<CanvasItem>& out) {
  if (!e.ActiveInHierarchy()) return;
  const RectArea* area = e.Get<RectArea>();
  if (area && area->IsActiveAndEnabled()) {
    const float alpha = GroupAlpha(e);
    if (alpha > 0) {
      CanvasItem item;
      ScreenRect(view, *area, item.min, item.size);
      if (const Image* image = e.Get<Image>(); image && image->IsActiveAndEnabled()) {
        item.kind = image->sprite.empty() ? CanvasItem::Kind::Rect : CanvasItem::Kind::Image;
        item.color = image->color;
        item.color.a *= alpha;
        item.sprite = image->sprite;
        item.fill = image->filled ? image->FillAmount() : 1.0f;
        if (item.color.a > 0 && item.fill > 0) out.push_back(item);
      }
      if (const Label* label = e.Get<Label>(); label && label->IsActiveAndEnabled() && !label->text.empty()) {
        CanvasItem text;
        text.kind = CanvasItem::Kind::Text;
        text.min = item.min;
        text.size = item.size;
        text.color = label->color;
        text.color.a *= alpha;
        text.text = label->text;
        text.fontPixels = label->fontSize * view.scale;
        text.align = label->alignment == "left" ? -1 : label->alignment == "right" ? 1 : 0;
        if (text.color.a > 0 && text.fontPixels >= 1) out.push_back(std::move(text));
      }
    }
  }
  for (auto& child : e.Children())
    if (!child->Get<Canvas>()) DrawEntity(view, *child, out);
}

}  // namespace

void BuildCanvasDraw(Engine& engine, Vec2 screenSize, DrawList& out) {
  std::vector<Canvas*> canvases = engine.FindAllOfType<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (const Canvas* canvas : canvases) {
    if (!canvas->IsActiveAndEnabled()) continue;
    const CanvasView view{*canvas, screenSize, canvas->ScaleFor(screenSize)};
    DrawEntity(view, canvas->GetEntity(), out.canvas);
  }
}

}  // namespace eng
