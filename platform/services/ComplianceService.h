// The game's window onto the advertising and player-compliance service layer (interstitial ads,
// privacy policy, customer service, loading panel, on-screen log), and a default implementation
// that only records what was asked of it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// One call made on a ComplianceService. `name` is the operation ("ShowLoadingPanel"); `flag` holds
// the argument of ShowLoadingPanel and EnableLogCanvas and is empty for the others.
struct ServiceRequest {
  std::string name;
  std::optional<bool> flag;

  bool operator==(const ServiceRequest&) const = default;
};

class ComplianceService {
 public:
  virtual ~ComplianceService() = default;
  virtual void ShowInterstitial() = 0;
  virtual void OpenPrivacyPolicy() = 0;
  virtual void OpenCustomerService() = 0;
  virtual void ShowLoadingPanel(bool show) = 0;
  virtual void EnableLogCanvas(bool enable) = 0;
};

// Used where no real service layer exists (desktop builds, tests): every request is appended to
// Requests() and then passed to the observer, if one is set.
class RecordingComplianceService : public ComplianceService {
 public:
  const std::vector<ServiceRequest>& Requests() const;
  void SetObserver(
      std::function<void(const ServiceRequest&)> observer);  // empty function clears it

  void ShowInterstitial() override;
  void OpenPrivacyPolicy() override;
  void OpenCustomerService() override;
  void ShowLoadingPanel(bool show) override;
  void EnableLogCanvas(bool enable) override;

 private:
  void Record(std::string name, std::optional<bool> flag = std::nullopt);

  std::vector<ServiceRequest> requests_;
  std::function<void(const ServiceRequest&)> observer_;
};

}  // namespace eng
