// The offscreen painter (SDL2's software renderer, no display): clear colour, triangles, rectangles,
// tinted and filled pictures from the image folder, text in the CJK font, pictures that cannot be
// read (reported once, drawn as a plain rectangle), and PNG files written whole or not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/services/Log.h"
#include "support/EngineFixture.h"

namespace {

using eng::CanvasItem;
using eng::Vec2;

// Paints hand-built draw lists into a 64 x 48 offscreen picture and checks the pixels read back.
// Each test gets its own painter, log capture and temporary folder from the fixture. A test fills
// a DrawList, mostly through Item, calls Draw, and only then reads the picture with Pixel or
// ReadPixels, since the pixels show what was last drawn. Sample points are chosen so that each one
// tells two possible outcomes apart, such as which layer lies on top.
class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    eng::PaintAssets assets;
    assets.imageDir = testing_support::GameDataDir() / "images";
    painter = eng::Painter::Offscreen(64, 48, assets, error);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use painter
    // without checking it.
    ASSERT_NE(painter, nullptr) << error;
  }
  // Reads the whole picture for one pixel, stored row after row: (60, 45) is at 45 * 64 + 60 =
  // 2940. An x past 63 would quietly give a pixel of the next row, as at() checks only the final
  // index.
  uint32_t Pixel(int x, int y) {
    int w = 0, h = 0;
    const auto pixels = painter->ReadPixels(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    return pixels.at(static_cast<size_t>(y * w + x));
  }
  // Fields without a parameter here, such as text, fontPixels and uvMax, keep their defaults until
  // the test sets them.
  static CanvasItem Item(CanvasItem::Kind kind, Vec2 min, Vec2 size, eng::Color color, std::string sprite = "") {
    CanvasItem item;
    item.kind = kind;
    item.min = min;
    item.size = size;
    item.color = color;
    item.sprite = std::move(sprite);
    return item;
  }

  std::unique_ptr<eng::Painter> painter;
  eng::LogCapture log;
  testing_support::TempData folder;
};

// Alpha is in the top byte, then red, green and blue, so these compare equal only to fully opaque
// pixels.
constexpr uint32_t kBlack = 0xff000000, kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

TEST_F(PainterTest, TrianglesThenCanvasItemsOverTheClearColour) {
  eng::DrawList list;
  list.clear = {0, 0, 1, 1};
  const eng::Color green{0, 1, 0, 1};
  // The slanted side runs where x + y = 40: (3, 3) and (15, 15) are inside it, while (40, 35) and
  // (60, 45) are outside.
  list.triangles = {{{0, 0}, green}, {{40, 0}, green}, {{0, 40}, green}};
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {10, 10}, {10, 10}, {1, 0, 0, 1}));
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {30, 30}, {20, 10}, {1, 0, 0, 0.5f}));
  painter->Draw(list);
  EXPECT_EQ(Pixel(60, 45), kBlue);
  EXPECT_EQ(Pixel(3, 3), kGreen);
  EXPECT_EQ(Pixel(15, 15), kRed) << "the rectangle is over the triangle";
  const uint32_t half = Pixel(40, 35);
  // Half of 255 falls between 127 and 128, so a small tolerance allows for rounding in the blend.
  EXPECT_NEAR((half >> 16) & 0xff, 128, 2) << std::hex << half;
  EXPECT_NEAR(half & 0xff, 127, 2) << "half red over blue";
}

TEST_F(PainterTest, PicturesAreTintedAndFilledFromTheLeft) {
  eng::DrawList list;
  list.clear = {0, 0, 0, 1};
  CanvasItem circle = Item(CanvasItem::Kind::Image, {0, 0}, {24, 48}, {1, 0, 0, 1}, "circle");
  circle.uvMax.x = 0.5f;  // the left half of the picture into the left half of a 48 x 48 square
  list.canvas.push_back(circle);
  painter->Draw(list);
  // The full circle would be centred on (24, 24), so this point is just left of its middle, and
  // (30, 24) would be red too if the right half were drawn.
  EXPECT_EQ(Pixel(20, 24), kRed) << "the white circle tinted red";
  EXPECT_EQ(Pixel(1, 1), kBlack) << "outside the circle the picture is clear";
  EXPECT_EQ(Pixel(30, 24), kBlack) << "right of the fill";
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(PainterTest, APictureThatCannotBeReadIsReportedOnceAndDrawnAsItsColour) {
  eng::DrawList list;
  list.canvas.push_back(Item(CanvasItem::Kind::Image, {0, 0}, {10, 10}, {0, 1, 0, 1}, "no-such-picture"));
  // Joined to the image folder this path would lead to the existing circle picture, so the error
  // shows that the name itself is refused.
  list.canvas.push_back(Item(CanvasItem::Kind::Image, {20, 0}, {10, 10}, {1, 0, 0, 1}, "../images/circle"));
  painter->Draw(list);
  // Two bad pictures drawn twice would give four errors if each draw reported them again; two are
  // expected.
  painter->Draw(list);
  EXPECT_EQ(Pixel(5, 5), kGreen);
  EXPECT_EQ(Pixel(25, 5), kRed);
  const auto errors = log.Errors();
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("no-such-picture.png"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("not a plain picture name"), std::string::npos) << errors[1];
}

TEST_F(PainterTest, TextIsDrawnInItsColourInsideItsBox) {
  eng::DrawList list;
  list.clear = {0, 0, 0, 1};
  CanvasItem text = Item(CanvasItem::Kind::Text, {0, 0}, {64, 48}, {1, 1, 1, 1});
  text.text = "关卡 3";
  text.fontPixels = 16;
  list.canvas.push_back(text);
  painter->Draw(list);
  int w = 0, h = 0, lit = 0, outside = 0;
  const auto pixels = painter->ReadPixels(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<size_t>(y * w + x)] != kBlack) {
        ++lit;
        // The box's middle is y = 24, so the line spans about 16 to 32; the band from 12 to 36
        // leaves 4 pixels to spare on both sides.
        if (y < 12 || y > 36) ++outside;  // one 16-pixel line centred on the box
      }
  EXPECT_GT(lit, 40);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(PainterTest, WorldLabelsAreDrawnWithTheirShadowOverTheTrianglesAndUnderTheCanvas) {
  eng::DrawList list;
  const eng::Color grey{0.5f, 0.5f, 0.5f, 1};
  // Legs of 200 cover the whole picture, whose far corner has x + y = 110, so text and shadow both
  // lie on grey.
  list.triangles = {{{0, 0}, grey}, {{200, 0}, grey}, {{0, 200}, grey}};
  CanvasItem label = Item(CanvasItem::Kind::Text, {0, 0}, {64, 48}, {1, 1, 1, 1});
  label.text = "88";
  label.fontPixels = 24;
  label.shadowPixels = 3;
  list.worldLabels.push_back(label);
  // Covers the right half of the label's box, leaving the left half to show the text and its
  // shadow.
  list.canvas.push_back(Item(CanvasItem::Kind::Rect, {32, 0}, {32, 48}, {1, 0, 0, 1}));
  painter->Draw(list);
  int w = 0, h = 0, white = 0, shadow = 0, notRed = 0;
  const auto pixels = painter->ReadPixels(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
      if (x >= 32) {
        notRed += p != kRed;
        // Red has no green in it, so without this skip the rectangle's pixels would be counted as
        // shadow.
        continue;
      }
      const uint32_t green = (p >> 8) & 0xff;
      // The grey's green is about 0x80, between the two bounds, so bare background adds to neither
      // count.
      white += green > 0xf0;
      shadow += green < 0x60;
    }
  EXPECT_GT(white, 20) << "the text over the grey triangle";
  EXPECT_GT(shadow, 10) << "its dark copy";
  EXPECT_EQ(notRed, 0) << "the canvas rectangle covers the label";
}

TEST_F(PainterTest, SavesAWholePngOrNothing) {
  eng::DrawList list;
  painter->Draw(list);
  std::string error;
  const auto file = folder.Dir() / "shot.png";
  ASSERT_TRUE(painter->SavePng(file, error)) << error;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The reads below reach byte 23, the last byte of the height at offset 20.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto be32 = [&](size_t at) {
    // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended where
    // char is signed, which would set the higher bits of the result.
    return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 64u);
  EXPECT_EQ(be32(20), 48u);
  EXPECT_FALSE(std::filesystem::exists(folder.Dir() / "shot.png.tmp"));

  // The parent folder is left uncreated on purpose: saving must fail with an error that names the
  // path.
  const auto missing = folder.Dir() / "no-folder" / "shot.png";
  EXPECT_FALSE(painter->SavePng(missing, error));
  EXPECT_NE(error.find("no-folder"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(PainterSizeTest, AnOffscreenPictureNeedsASensibleSize) {
  // Zero, negative and too large; in the last case one oversized side is enough, though the other
  // is small.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{100000, 10}}) {
    std::string error;
    EXPECT_EQ(eng::Painter::Offscreen(w, h, {}, error), nullptr);
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
}

}  // namespace
