// The overlay of the window's compliance service: a dimmed screen, a panel with a title, the text
// and a close button, laid out from the screen size in one place for drawing and for the finger.
#include "platform/render/ComplianceOverlay.h"

#include <algorithm>

namespace eng {

namespace {

// Layout in units of a 1080 x 1920 portrait screen, scaled uniformly and centred like a canvas.
struct Layout {
  // Screen pixels per layout unit.
  float scale;
  Vec2 origin;  // top-left corner of the 1080 x 1920 area on the screen
  Vec2 At(float x, float y) const { return {origin.x + x * scale, origin.y + y * scale}; }
  Vec2 Size(float w, float h) const { return {w * scale, h * scale}; }
};

Layout LayoutFor(Vec2 screen) {
  // The tighter side decides, so the whole area fits: 1080 x 2400 gives scale 1 and origin (0,
  // 240), the spare height split evenly above and below.
  const float scale = std::min(screen.x / 1080.0f, screen.y / 1920.0f);
  return {scale, {(screen.x - 1080 * scale) / 2, (screen.y - 1920 * scale) / 2}};
}

bool Inside(Vec2 p, Vec2 min, Vec2 size) {
  return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
}

CanvasItem Item(CanvasItem::Kind kind, Vec2 min, Vec2 size, Color color) {
  CanvasItem item;
  item.kind = kind;
  item.min = min;
  item.size = size;
  item.color = color;
  return item;
}

}  // namespace

void OverlayComplianceService::OpenPrivacyPolicy() {
  RecordingComplianceService::OpenPrivacyPolicy();
  Show(texts_.privacyTitle, texts_.privacy);
}

void OverlayComplianceService::OpenCustomerService() {
  RecordingComplianceService::OpenCustomerService();
  Show(texts_.serviceTitle, texts_.service);
}

void OverlayComplianceService::Show(const std::string& title, const std::string& text) {
  open_ = true;
  // A press begun on the previous text must not close this one when the finger lifts.
  pressingClose_ = false;
  title_ = title;
  text_ = text;
}

void OverlayComplianceService::CloseButton(Vec2 screenSize, Vec2& min, Vec2& size) const {
  const Layout l = LayoutFor(screenSize);
  // Drawing and both pointer tests get the rectangle from here, so they cannot drift apart. On
  // 1080 x 2400 it starts at (350, 1800).
  min = l.At(350, 1560);
  size = l.Size(380, 120);
}

bool OverlayComplianceService::PointerDown(Vec2 screen, Vec2 screenSize) {
  if (!open_) return false;
  Vec2 min, size;
  CloseButton(screenSize, min, size);
  // A press elsewhere only clears the flag; it is still consumed, so nothing reaches the game
  // under the overlay.
  pressingClose_ = Inside(screen, min, size);
  return true;
}

// Leaves pressingClose_ alone, so a finger that slides off the button and back before lifting
// still closes.
bool OverlayComplianceService::PointerMove() { return open_; }

bool OverlayComplianceService::PointerUp(Vec2 screen, Vec2 screenSize) {
  if (!open_) return false;
  Vec2 min, size;
  CloseButton(screenSize, min, size);
  // Press and release must both hit the button. The result stays true after Close(), so the
  // closing release is not passed on to the game.
  if (pressingClose_ && Inside(screen, min, size)) Close();
  pressingClose_ = false;
  return true;
}

void OverlayComplianceService::AppendDraw(DrawList& list, Vec2 screenSize) const {
  if (!open_) return;
  const Layout l = LayoutFor(screenSize);
  // Items are appended back to front. The dim takes the full screen rather than the layout area,
  // so the margins beside it darken too.
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {0, 0}, screenSize, {0, 0, 0, 0.55f}));
  CanvasItem panel = Item(CanvasItem::Kind::Image, l.At(60, 160), l.Size(960, 1600), {1, 1, 1, 1});
  panel.sprite = "panel";
  list.canvas.push_back(panel);
  CanvasItem title = Item(CanvasItem::Kind::Text, l.At(100, 200), l.Size(880, 110), {0.12f, 0.16f, 0.27f, 1});
  title.text = title_;
  title.fontPixels = 52 * l.scale;
  list.canvas.push_back(title);
  // The box ends at 330 + 1190 = 1520, 40 units above the close button.
  CanvasItem body = Item(CanvasItem::Kind::Text, l.At(120, 330), l.Size(840, 1190), {0.2f, 0.2f, 0.2f, 1});
  body.text = text_;
  // Fonts scale with the layout: 14 pixels on a 540 x 960 screen.
  body.fontPixels = 28 * l.scale;
  body.align = -1;
  list.canvas.push_back(body);
  Vec2 min, size;
  CloseButton(screenSize, min, size);
  CanvasItem button = Item(CanvasItem::Kind::Image, min, size, {0.18f, 0.55f, 1, 1});
  button.sprite = "button";
  list.canvas.push_back(button);
  // Shares the button's rectangle; CanvasItem's default alignment of 0 centres the word in it.
  CanvasItem label = Item(CanvasItem::Kind::Text, min, size, {1, 1, 1, 1});
  label.text = texts_.close;
  label.fontPixels = 44 * l.scale;
  list.canvas.push_back(label);
}

}  // namespace eng
