// The window's compliance service: every request is recorded; the privacy-policy and
// customer-service pages open an overlay with their texts that takes the finger while open and
// closes on a press and release of its close button; the interstitial is only recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/ComplianceOverlay.h"

namespace {

using eng::Vec2;

// Drives the service by direct calls, with no window: an Open call picks the page, AppendDraw
// writes it into a DrawList, and the pointer calls answer whether the overlay took the finger.
// PointerDown, PointerUp, AppendDraw and CloseButton are each handed the screen size, so a press
// lands on the drawn button only when they get the same one. The helpers below read the button's
// place and the drawn texts back through those same calls.
constexpr Vec2 kScreen{540, 960};

eng::OverlayComplianceService Service() {
  eng::OverlayTexts texts;
  texts.privacy = "隐私政策正文";
  texts.service = "客服邮箱";
  return eng::OverlayComplianceService(texts);
}

Vec2 CloseButtonCentre(const eng::OverlayComplianceService& s) {
  Vec2 min, size;
  s.CloseButton(kScreen, min, size);
  return min + size / 2;
}

// Compares the whole text of an item, so a page text drawn in pieces or with anything added would
// not be found.
bool Shows(const eng::OverlayComplianceService& s, const std::string& text) {
  eng::DrawList list;
  s.AppendDraw(list, kScreen);
  return std::any_of(list.canvas.begin(), list.canvas.end(), [&](const eng::CanvasItem& i) { return i.text == text; });
}

TEST(ComplianceOverlayTest, PagesOpenWithTheirTextsAndTheInterstitialIsOnlyRecorded) {
  auto s = Service();
  s.ShowInterstitial();
  EXPECT_FALSE(s.IsOpen());
  s.OpenPrivacyPolicy();
  EXPECT_TRUE(s.IsOpen());
  EXPECT_EQ(s.OpenTitle(), "隐私政策");
  EXPECT_TRUE(Shows(s, "隐私政策正文"));
  // Called while the privacy page is still open: the new page replaces it without a close in
  // between.
  s.OpenCustomerService();
  EXPECT_EQ(s.OpenTitle(), "联系客服");
  EXPECT_TRUE(Shows(s, "客服邮箱"));
  EXPECT_FALSE(Shows(s, "隐私政策正文"));
  const std::vector<eng::ServiceRequest> expected = {{"ShowInterstitial", {}}, {"OpenPrivacyPolicy", {}},
                                                     {"OpenCustomerService", {}}};
  EXPECT_EQ(s.Requests(), expected);
}

TEST(ComplianceOverlayTest, OnlyAPressAndReleaseOnTheCloseButtonClosesIt) {
  auto s = Service();
  const Vec2 button = CloseButtonCentre(s);
  const Vec2 elsewhere{270, 300};
  EXPECT_FALSE(s.PointerDown(elsewhere, kScreen)) << "closed, the finger goes to the game";
  EXPECT_FALSE(s.PointerUp(elsewhere, kScreen));
  EXPECT_FALSE(Shows(s, "关闭"));

  s.OpenPrivacyPolicy();
  EXPECT_TRUE(Shows(s, "关闭"));
  struct Case {
    Vec2 down, up;
    bool closes;
  };
  // The cases share one open overlay, so the closing one must stay last; after it PointerDown
  // would no longer take the finger.
  for (const Case& c : {Case{elsewhere, button, false}, Case{button, elsewhere, false}, Case{button, button, true}}) {
    EXPECT_TRUE(s.PointerDown(c.down, kScreen)) << "open, the overlay takes the finger";
    EXPECT_TRUE(s.PointerMove());
    // Holds for the closing release too: the overlay takes it although it is shut afterwards.
    EXPECT_TRUE(s.PointerUp(c.up, kScreen));
    EXPECT_EQ(s.IsOpen(), !c.closes);
  }
  EXPECT_FALSE(Shows(s, "隐私政策正文"));
}

TEST(ComplianceOverlayTest, TheCloseButtonIsDrawnWhereItIsHitOnAnyScreen) {
  auto s = Service();
  s.OpenCustomerService();
  // Two portrait screens of the same 9:16 shape at different scales, then a landscape one.
  for (Vec2 screen : {kScreen, Vec2{1080, 1920}, Vec2{1200, 800}}) {
    eng::DrawList list;
    s.AppendDraw(list, screen);
    Vec2 min, size;
    s.CloseButton(screen, min, size);
    const auto label = std::find_if(list.canvas.begin(), list.canvas.end(),
                                    [](const eng::CanvasItem& i) { return i.text == "关闭"; });
    ASSERT_NE(label, list.canvas.end());
    EXPECT_TRUE(eng::ApproxEqual(label->min, min));
    EXPECT_TRUE(eng::ApproxEqual(label->size, size));
    EXPECT_GE(min.x, 0);
    EXPECT_LE(min.x + size.x, screen.x);
    EXPECT_LE(min.y + size.y, screen.y);
  }
}

}  // namespace
