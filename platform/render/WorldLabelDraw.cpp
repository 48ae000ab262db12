// Turning the labels that sit on scene entities outside any canvas (gate values, wall hit points,
// the boss's count) into text items: projected through the main camera at the entity's world
// position, facing the screen, sized by their distance, outlined, sorted far to near, each with the
// depth it is tested at against the scene; and leaving out those that a panel of the interface
// covers.
#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"

namespace eng {

namespace {
// The dark outline around a world label's glyphs, as a share of its size: it keeps white numbers
// readable over a pale track and sky.
constexpr float kWorldLabelOutline = 0.07f;
// A label is tested against the scene this much nearer the camera than its entity (world units),
// so the panel it sits on does not cover it.
constexpr float kWorldLabelLift = 0.35f;
// The width of a glyph of the font as a share of the text's size: digits, signs and Latin
// letters, and the wide CJK glyphs (three-byte and longer UTF-8 sequences).
constexpr float kNarrowGlyphWidth = 0.62f;
constexpr float kWideGlyphWidth = 1.0f;
// A canvas item at least this opaque, and at least as large as a world label, hides the label
// where they overlap.
constexpr float kPanelHidesLabels = 0.3f;

struct Box {
  Vec2 min, size;
  bool Overlaps(const Box& o) const {
    return min.x < o.min.x + o.size.x && o.min.x < min.x + size.x && min.y < o.min.y + o.size.y &&
           o.min.y < min.y + size.y;
  }
};

// The screen box a text item's glyphs take inside its box: its longest line's estimated width and
// its lines' height, placed by its alignment (a world label's box is as wide as the screen).
Box TextExtent(const CanvasItem& text) {
  float line = 0, widest = 0;
  int lines = 1;
  for (size_t i = 0; i < text.text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text.text[i]);
    if (byte == '\n') {
      ++lines;
      line = 0;
      continue;
    }
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte of the glyph before
    line += byte >= 0xE0 ? kWideGlyphWidth : kNarrowGlyphWidth;
    widest = std::max(widest, line);
  }
  const Vec2 size{std::min(text.size.x, widest * text.fontPixels + 2 * text.outlinePixels),
                  std::min(text.size.y, lines * text.fontPixels + 2 * text.outlinePixels)};
  const float x = text.align < 0 ? text.min.x : text.align > 0 ? text.min.x + text.size.x - size.x
                                                                : text.min.x + (text.size.x - size.x) / 2;
  const float y = text.verticalAlign < 0   ? text.min.y
                  : text.verticalAlign > 0 ? text.min.y + text.size.y - size.y
                                           : text.min.y + (text.size.y - size.y) / 2;
  return {{x, y}, size};
}
}  // namespace

// Labels farther than this along the view (world units) are left out, and they fade in over the
// last kWorldLabelFade units: only the next rows of the track are labelled, not the horizon.
constexpr float kWorldLabelFarthest = 42;
constexpr float kWorldLabelFade = 10;

void BuildWorldLabelDraw(Engine& engine, Vec2 screenSize, DrawList& out) {
  const Camera* camera = Camera::Main(engine);
  if (!camera || screenSize.x <= 0 || screenSize.y <= 0) return;
  // Screen pixels per world unit at depth 1 (perspective) or at any depth (orthographic).
  const float pixelsPerUnit = screenSize.y / (2 * camera->HalfExtent(screenSize).y);
  const Mat4 toClip = ViewToClip(*camera, screenSize);
  struct Placed {
    CanvasItem item;
    float depth;
  };
  // Kept from frame to frame, so a steady frame does not allocate.
  static thread_local std::vector<Placed> placed;
  placed.clear();
  for (const Label* label : engine.Live<Label>()) {
    if (label->text.empty() || label->color.a <= 0) continue;
    const Entity& entity = label->GetEntity();
    if (entity.FindInAncestors<Canvas>()) continue;  // drawn with its canvas
    const std::optional<Vec3> at = camera->WorldToScreen(entity.GetTransform().Position(), screenSize);
    if (!at || at->z < camera->nearClip || at->z > camera->farClip) continue;
    if (!camera->orthographic && at->z >= kWorldLabelFarthest) continue;
    if (at->x < 0 || at->x > screenSize.x || at->y < 0 || at->y > screenSize.y) continue;
    const float perUnit = camera->orthographic ? pixelsPerUnit : pixelsPerUnit / at->z;
    CanvasItem text;
    text.kind = CanvasItem::Kind::Text;
    text.fontPixels = label->fontSize * kWorldLabelUnitsPerPoint * perUnit;
    if (text.fontPixels < 1) continue;
    // A box as wide as the screen, centred on the point: the text is centred there and wraps only
    // when it is wider than the screen.
    text.size = {screenSize.x, text.fontPixels};
    text.min = {at->x - text.size.x / 2, at->y - text.size.y / 2};
    text.color = label->color;
    if (!camera->orthographic) text.color.a *= std::clamp((kWorldLabelFarthest - at->z) / kWorldLabelFade, 0.0f, 1.0f);
    text.text = label->text;
    text.align = 0;
    text.outlinePixels = std::max(1.0f, text.fontPixels * kWorldLabelOutline);
    text.bold = true;
    const float depth = std::max(camera->nearClip, at->z - kWorldLabelLift);
    const Vec3 clip = toClip.MultiplyPoint({0, 0, depth});
    text.depth = std::clamp(clip.z, -1.0f, 1.0f);
    placed.push_back({std::move(text), at->z});
  }
  // Few labels: an insertion sort, stable and without the buffer std::stable_sort would allocate.
  for (size_t i = 1; i < placed.size(); ++i)
    for (size_t j = i; j > 0 && placed[j].depth > placed[j - 1].depth; --j) std::swap(placed[j], placed[j - 1]);
  for (Placed& p : placed) out.worldLabels.push_back(std::move(p.item));
}

void HideWorldLabelsUnderPanels(DrawList& out) {
  auto covered = [&out](const CanvasItem& label) {
    const Box box = TextExtent(label);
    for (const CanvasItem& item : out.canvas) {
      if (item.color.a < kPanelHidesLabels) continue;
      const Box over = item.kind == CanvasItem::Kind::Text ? TextExtent(item) : Box{item.min, item.size};
      // Small things passing over a label (a gem flying to its counter) do not hide it.
      if (over.size.x * over.size.y < box.size.x * box.size.y) continue;
      if (box.Overlaps(over)) return true;
    }
    return false;
  };
  std::erase_if(out.worldLabels, covered);
}

}  // namespace eng
