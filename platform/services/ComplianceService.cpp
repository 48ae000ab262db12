// The recording implementation of the compliance service layer: keeps each request in order and
// reports it to an optional observer.
#include "platform/services/ComplianceService.h"

#include <utility>

namespace eng {

const std::vector<ServiceRequest>& RecordingComplianceService::Requests() const {
  return requests_;
}

void RecordingComplianceService::SetObserver(std::function<void(const ServiceRequest&)> observer) {
  observer_ = std::move(observer);
}

void RecordingComplianceService::ShowInterstitial() { Record("ShowInterstitial"); }
void RecordingComplianceService::OpenPrivacyPolicy() { Record("OpenPrivacyPolicy"); }
void RecordingComplianceService::OpenCustomerService() { Record("OpenCustomerService"); }
void RecordingComplianceService::ShowLoadingPanel(bool show) { Record("ShowLoadingPanel", show); }
void RecordingComplianceService::EnableLogCanvas(bool enable) { Record("EnableLogCanvas", enable); }

void RecordingComplianceService::Record(std::string name, std::optional<bool> flag) {
  requests_.push_back(ServiceRequest{std::move(name), flag});
  // The observer may make further requests (reallocating requests_) or replace itself, so call a
  // copy of it with a copy of the request.
  const auto observer = observer_;
  if (observer) observer(ServiceRequest(requests_.back()));
}

}  // namespace eng
