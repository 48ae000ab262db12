// Tests for the recording compliance service: requests made through the interface are kept in
// order with their flags and reported to the observer as they happen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/services/ComplianceService.h"

namespace eng {

// How gtest shows a request in failure messages (internal linkage: other suites may define their
// own).
static void PrintTo(const ServiceRequest& request, std::ostream* out) {
  *out << request.name;
  if (request.flag) *out << '(' << (*request.flag ? "true" : "false") << ')';
}

namespace {

TEST(ComplianceServiceTest, RecordsEveryRequestInOrderAndReportsItToTheObserver) {
  auto recording = std::make_unique<RecordingComplianceService>();
  std::vector<ServiceRequest> observed;
  recording->SetObserver([&](const ServiceRequest& request) { observed.push_back(request); });
  ComplianceService& service = *recording;

  service.ShowLoadingPanel(true);
  service.ShowInterstitial();
  service.ShowLoadingPanel(false);
  service.OpenPrivacyPolicy();
  service.OpenCustomerService();
  service.EnableLogCanvas(true);

  const std::vector<ServiceRequest> expected = {
      {"ShowLoadingPanel", true},
      {"ShowInterstitial", std::nullopt},
      {"ShowLoadingPanel", false},
      {"OpenPrivacyPolicy", std::nullopt},
      {"OpenCustomerService", std::nullopt},
      {"EnableLogCanvas", true},
  };
  EXPECT_EQ(recording->Requests(), expected);
  EXPECT_EQ(observed, expected);
}

}  // namespace
}  // namespace eng
