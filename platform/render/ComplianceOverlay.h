// The compliance service of the window front-end: every request is recorded as by the recording
// service; the privacy-policy and customer-service requests also open an overlay over the game
// that shows a text the player reads and closes. The texts are handed in by the front-end.
#pragma once

#include <string>

#include "platform/render/DrawList.h"
#include "platform/services/ComplianceService.h"

namespace eng {

struct OverlayTexts {
  std::string privacyTitle = "隐私政策";
  std::string privacy;
  std::string serviceTitle = "联系客服";
  std::string service;
  std::string close = "关闭";
};

class OverlayComplianceService : public RecordingComplianceService {
 public:
  explicit OverlayComplianceService(OverlayTexts texts) : texts_(std::move(texts)) {}

  void OpenPrivacyPolicy() override;
  void OpenCustomerService() override;

  bool IsOpen() const { return open_; }
  const std::string& OpenTitle() const { return title_; }
  void Close() { open_ = pressingClose_ = false; }

  // While the overlay is open it takes the finger: a press and release on its close button closes
  // it. Returns true when the event was the overlay's (so the game must not get it).
  bool PointerDown(Vec2 screen, Vec2 screenSize);
  bool PointerMove();
  bool PointerUp(Vec2 screen, Vec2 screenSize);

  // Adds the overlay's items on top of the frame's canvas items.
  void AppendDraw(DrawList& list, Vec2 screenSize) const;

  // Where the close button sits on a screen of this size (top-left corner and size, pixels).
  void CloseButton(Vec2 screenSize, Vec2& min, Vec2& size) const;

 private:
  void Show(const std::string& title, const std::string& text);

  OverlayTexts texts_;
  bool open_ = false;
  bool pressingClose_ = false;
  std::string title_, text_;
};

}  // namespace eng
