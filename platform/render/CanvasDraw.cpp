// Turning the canvases into drawing items: rectangles, images (whole or filled), raw images and
// labels, with each entity's canvas group alpha; and where the particles over the interface go.
// The canvases, the walk and each rectangle's placement come from the canvas module
// (CanvasesInDrawOrder, ForEachInDrawOrder, CanvasPlacement), the same ones the finger's hit test
// uses.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/ParticleOverlay.h"
#include "platform/ui/Canvas.h"

namespace eng {

namespace {

// A canvas rectangle (centre and size in canvas units, y up) on the screen: top-left and size.
void ToScreen(const RectPlacement& placement, const RectArea::Rect& r, CanvasItem& item) {
  item.min = placement.ToScreen({r.center.x - r.size.x / 2, r.center.y + r.size.y / 2});
  item.size = r.size * placement.pixelsPerUnit;
}

// A picture (or plain colour) showing `shown` of the rectangle `bounds`.
void AddPicture(const RectPlacement& placement, const RectArea::Rect& bounds, const RectArea::Rect& shown,
                const Color& color, float alpha, const std::string& picture, std::vector<CanvasItem>& out) {
  if (shown.size.x <= 0 || shown.size.y <= 0 || bounds.size.x <= 0 || bounds.size.y <= 0) return;
  CanvasItem item;
  item.kind = picture.empty() ? CanvasItem::Kind::Rect : CanvasItem::Kind::Image;
  item.color = color;
  item.color.a *= alpha;
  if (item.color.a <= 0) return;
  item.sprite = picture;
  const float left = bounds.center.x - bounds.size.x / 2, top = bounds.center.y + bounds.size.y / 2;
  item.uvMin = {(shown.center.x - shown.size.x / 2 - left) / bounds.size.x,
                (top - (shown.center.y + shown.size.y / 2)) / bounds.size.y};
  item.uvMax = {(shown.center.x + shown.size.x / 2 - left) / bounds.size.x,
                (top - (shown.center.y - shown.size.y / 2)) / bounds.size.y};
  ToScreen(placement, shown, item);
  out.push_back(std::move(item));
}

void DrawEntity(const Entity& e, Vec2 screenSize, std::vector<CanvasItem>& out) {
  const RectArea* area = e.Get<RectArea>();
  if (!area || !area->IsActiveAndEnabled()) return;
  const float alpha = GroupAlpha(e);
  if (alpha <= 0) return;
  const RectPlacement placement = CanvasPlacement(*area, screenSize);
  const RectArea::Rect bounds = placement.Bounds();
  if (const Image* image = e.Get<Image>(); image && image->IsActiveAndEnabled())
    AddPicture(placement, bounds, image->ShownPart(bounds), image->color, alpha, image->sprite, out);
  if (const RawImage* raw = e.Get<RawImage>(); raw && raw->IsActiveAndEnabled())
    AddPicture(placement, bounds, bounds, raw->color, alpha, raw->texture, out);
  if (const Label* label = e.Get<Label>(); label && label->IsActiveAndEnabled() && !label->text.empty()) {
    CanvasItem text;
    text.kind = CanvasItem::Kind::Text;
    ToScreen(placement, bounds, text);
    text.color = label->color;
    text.color.a *= alpha;
    text.text = label->text;
    text.fontPixels = label->fontSize * placement.pixelsPerUnit * std::abs(placement.scale.y);
    text.align = label->alignment == "left" ? -1 : label->alignment == "right" ? 1 : 0;
    text.verticalAlign = label->verticalAlignment == "top" ? -1 : label->verticalAlignment == "bottom" ? 1 : 0;
    if (text.color.a > 0 && text.fontPixels >= 1) out.push_back(std::move(text));
  }
}

}  // namespace

bool BuildCanvasDraw(Engine& engine, Vec2 screenSize, DrawList& out) {
  static thread_local std::vector<Canvas*> canvases;  // kept, so a steady frame does not allocate
  CanvasesInDrawOrder(engine, canvases);
  // One reference captured, so the visitor fits in std::function without a heap allocation.
  struct Walk {
    Vec2 screenSize;
    DrawList& out;
    bool overlay = false;
  } walk{screenSize, out};
  for (const Canvas* canvas : canvases)
    ForEachInDrawOrder(*canvas, [&walk](const Entity& e) {
      if (const ParticleOverlay* marker = e.Get<ParticleOverlay>(); !walk.overlay && marker && marker->IsActiveAndEnabled()) {
        walk.overlay = true;
        walk.out.overlayAt = walk.out.canvas.size();
      }
      DrawEntity(e, walk.screenSize, walk.out.canvas);
    });
  return walk.overlay;
}

}  // namespace eng
