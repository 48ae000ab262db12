// Drawing the canvases: rectangles placed and scaled like the hit test places them, items in the
// hit test's order (so the topmost item under the finger belongs to the control that gets the
// press), filled images, labels, canvas group opacity, and the place of the particles drawn over
// the interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace {

using eng::Vec2;

class CanvasDrawTest : public testing_support::EngineTest {
 protected:
  // A scene of the given root entities (JSON objects), loaded on a 540 x 960 screen (half the
  // 1080 x 1920 reference, so one canvas unit is half a pixel).
  void Open(const std::string& roots) {
    data.WriteScene("Screen", "{\"entities\": [" + roots + "]}");
    data.WriteBuildList({"Screen"});
    Start();
    engine->SetScreenSize(kScreen);
    engine->LoadSceneInPlace(0);
    Frames(1);
    ASSERT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
  }
  std::vector<eng::CanvasItem> Items() {
    eng::DrawList list;
    eng::BuildFrame(*engine, kScreen, list);
    return list.canvas;
  }
  static constexpr Vec2 kScreen{540, 960};
};

std::string CanvasJson(const std::string& name, int sortOrder, const std::string& children) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Canvas", "sortOrder": )" + std::to_string(sortOrder) +
         R"(}, {"type": "RectArea", "stretch": true}], "children": [)" + children + "]}";
}
// A 200 x 200 square at (x, y) with an image of `color` and a control (so it takes presses).
std::string Square(const std::string& name, int x, int y, const std::string& color, const std::string& more = "") {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(, 0], "components": [{"type": "RectArea", "size": [200, 200]}, {"type": "Image", "color": ")" + color +
         R"("}, {"type": "Control"})" + more + "]}";
}

bool Contains(const eng::CanvasItem& item, Vec2 p) {
  return p.x >= item.min.x && p.y >= item.min.y && p.x <= item.min.x + item.size.x && p.y <= item.min.y + item.size.y;
}

TEST_F(CanvasDrawTest, RectanglesArePlacedInPixelsWithTheCanvasScale) {
  Open(CanvasJson("Canvas", 0, Square("A", 100, 200, "#ff0000")));
  const auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, eng::CanvasItem::Kind::Rect);
  EXPECT_TRUE(eng::ApproxEqual(items[0].min, Vec2{270, 330})) << items[0].min;
  EXPECT_TRUE(eng::ApproxEqual(items[0].size, Vec2{100, 100})) << items[0].size;
  EXPECT_EQ(items[0].color, (eng::Color{1, 0, 0, 1}));
}

TEST_F(CanvasDrawTest, TheTopmostItemUnderAPointIsTheControlTheFingerGets) {
  // Overlapping squares: siblings (later on top), a child over its parent, and a canvas with a
  // higher sort order listed first in the file but drawn last.
  Open(CanvasJson("Top", 5, Square("High", 150, 0, "#0000ff")) + "," +
       CanvasJson("Bottom", 0,
                  Square("First", 0, 0, "#ff0000") + "," + Square("Second", 100, 0, "#00ff00") + "," +
                      R"({"name": "Parent", "position": [-150, 0, 0], "components": [{"type": "RectArea", "size": [200, 200]},
                          {"type": "Image"}, {"type": "Control"}],
                          "children": [)" +
                      Square("Child", -50, 0, "#ffff00") + "]}"));
  const auto items = Items();
  ASSERT_EQ(items.size(), 5u);
  const std::vector<std::string> order = {"First", "Second", "Parent", "Child", "High"};
  for (float x = -300; x <= 300; x += 25) {
    const Vec2 screen = {270 + x / 2, 480};
    const eng::CanvasItem* top = nullptr;
    for (const auto& item : items)
      if (Contains(item, screen)) top = &item;
    eng::Control* control = eng::ControlAt(*engine, screen);
    ASSERT_EQ(top == nullptr, control == nullptr) << x;
    if (!top) continue;
    const size_t drawn = static_cast<size_t>(top - items.data());
    EXPECT_EQ(order[drawn], control->GetEntity().Name()) << "at canvas x " << x;
  }
}

TEST_F(CanvasDrawTest, FilledImagesShowTheirPartOfThePictureWhereItIsShown) {
  // 100 x 100 units at the centre: 50 x 50 pixels from (245, 455).
  auto image = [](const std::string& fields) {
    return R"({"name": "I", "components": [{"type": "RectArea"}, {"type": "Image", "sprite": "bar")" + fields + "}]}";
  };
  Open(CanvasJson("Canvas", 0,
                  image(R"(, "filled": true, "fillAmount": 0.25)") + "," +
                      image(R"(, "filled": true, "fillAmount": 0.5, "fillOrigin": "Right")") + "," +
                      image(R"(, "filled": true, "fillAmount": 0.2, "fillMethod": "Vertical", "fillOrigin": "Bottom")") + "," +
                      image(R"(, "filled": true, "fillAmount": 0)") + "," + image(R"(, "fillAmount": 0.3)") + "," +
                      R"({"name": "Raw", "components": [{"type": "RectArea"}, {"type": "RawImage", "texture": "photo"}]})"));
  struct Shown {
    Vec2 min, size, uvMin, uvMax;
    std::string picture;
  };
  const std::vector<Shown> expected = {
      {{245, 455}, {12.5f, 50}, {0, 0}, {0.25f, 1}, "bar"},      // from the left
      {{270, 455}, {25, 50}, {0.5f, 0}, {1, 1}, "bar"},          // from the right
      {{245, 495}, {50, 10}, {0, 0.8f}, {1, 1}, "bar"},          // from the bottom: the picture's bottom rows
      {{245, 455}, {50, 50}, {0, 0}, {1, 1}, "bar"},             // not filled: whole (the empty one is left out)
      {{245, 455}, {50, 50}, {0, 0}, {1, 1}, "photo"}};          // raw image: whole
  const auto items = Items();
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].kind, eng::CanvasItem::Kind::Image);
    EXPECT_EQ(items[i].sprite, expected[i].picture);
    EXPECT_TRUE(eng::ApproxEqual(items[i].min, expected[i].min)) << items[i].min;
    EXPECT_TRUE(eng::ApproxEqual(items[i].size, expected[i].size)) << items[i].size;
    EXPECT_TRUE(eng::ApproxEqual(items[i].uvMin, expected[i].uvMin)) << items[i].uvMin;
    EXPECT_TRUE(eng::ApproxEqual(items[i].uvMax, expected[i].uvMax)) << items[i].uvMax;
  }
}

TEST_F(CanvasDrawTest, LocalScaleSizesRectanglesAndTheirText) {
  Open(CanvasJson("Canvas", 0, R"({"name": "Big", "scale": [2, 2, 1], "components": [{"type": "RectArea"},
      {"type": "Image"}, {"type": "Label", "text": "3", "fontSize": 40}]})"));
  const auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(eng::ApproxEqual(items[0].size, Vec2{100, 100})) << items[0].size;
  EXPECT_TRUE(eng::ApproxEqual(items[0].min, Vec2{220, 430})) << items[0].min;
  EXPECT_NEAR(items[1].fontPixels, 40, 1e-4f);
}

TEST_F(CanvasDrawTest, GroupAlphaMultipliesDownTheTreeAndHidesAtZero) {
  Open(CanvasJson("Canvas", 0, R"({"name": "Outer", "components": [{"type": "RectArea"}, {"type": "CanvasGroup", "alpha": 0.5}],
      "children": [
        {"name": "Inner", "components": [{"type": "RectArea"}, {"type": "CanvasGroup", "alpha": 0.5},
                                          {"type": "Image", "color": "#ff000080"},
                                          {"type": "Label", "text": "关卡 3", "fontSize": 40, "alignment": "right"}]},
        {"name": "Gone", "components": [{"type": "RectArea"}, {"type": "CanvasGroup", "alpha": 0}, {"type": "Image"}]},
        {"name": "Off", "active": false, "components": [{"type": "RectArea"}, {"type": "Image"}]}]})"));
  const auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NEAR(items[0].color.a, 0.25f * 128 / 255, 1e-4f);
  EXPECT_EQ(items[1].kind, eng::CanvasItem::Kind::Text);
  EXPECT_EQ(items[1].text, "关卡 3");
  EXPECT_NEAR(items[1].color.a, 0.25f, 1e-4f);
  EXPECT_NEAR(items[1].fontPixels, 20, 1e-4f) << "40 canvas units at half scale";
  EXPECT_EQ(items[1].align, 1);
}

TEST_F(CanvasDrawTest, DisabledCanvasesAndEmptyLabelsDrawNothing) {
  Open(CanvasJson("Canvas", 0, Square("A", 0, 0, "#ff0000")) + "," +
       CanvasJson("Second", 1, R"({"name": "Blank", "components": [{"type": "RectArea"}, {"type": "Label"}]})"));
  ASSERT_EQ(Items().size(), 1u);
  Find("/Canvas")->Get<eng::Canvas>()->SetEnabled(false);
  EXPECT_TRUE(Items().empty());
}

// Particles of an effect marked overInterface are drawn where the live ParticleOverlay stands among
// the canvas items (after a dim, before a card), others stay in the scene; with the marker
// inactive, the marked effect plays in the scene too.
TEST_F(CanvasDrawTest, ParticlesOverTheInterfaceGoWhereTheLiveOverlayMarkerStandsElseIntoTheScene) {
  const std::string effect = R"({"type": "ParticleEffect", "loop": true, "duration": 2, "count": 6)";
  Open(R"({"name": "Camera", "components": [{"type": "Camera", "main": true}]},
          {"name": "Confetti", "position": [0, 0, 6], "components": [)" + effect + R"(, "overInterface": true}]},
          {"name": "Burst", "position": [1, 0, 6], "components": [)" + effect + R"(}]},)" +
       CanvasJson("Canvas", 0,
                  Square("Dim", 0, 0, "#000000") + R"(, {"name": "Overlay", "components": [{"type": "RectArea", "stretch": true},
                  {"type": "ParticleOverlay"}]}, )" + Square("Card", 0, 0, "#ffffff")));
  eng::DrawList list;
  eng::BuildFrame(*engine, kScreen, list);
  ASSERT_EQ(list.canvas.size(), 2u);
  EXPECT_EQ(list.overlayAt, 1u) << "after the dim, before the card";
  EXPECT_EQ(list.overlayParticles.size(), 6u);
  EXPECT_EQ(list.particles.size(), 6u) << "the unmarked effect stays in the scene";
  for (const eng::ParticleSprite& p : list.overlayParticles) EXPECT_NEAR(p.position.z, 6, 3) << "the confetti's own pieces";

  Find("/Canvas/Overlay")->SetActiveSelf(false);
  eng::BuildFrame(*engine, kScreen, list);
  EXPECT_TRUE(list.overlayParticles.empty());
  EXPECT_EQ(list.particles.size(), 12u) << "with no place over the interface, both play in the scene";
}

}  // namespace
