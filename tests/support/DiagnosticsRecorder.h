// Test support: records the reports of the diagnostics channel while it lives, each as a JSON
// object of its fields in order (a group of fields as an object, a vector as [x, y, z]).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/services/DiagnosticJson.h"
#include "platform/services/Diagnostics.h"

namespace testing_support {

class DiagnosticsRecorder {
 public:
  DiagnosticsRecorder() {
    id_ = eng::Diagnostics::AddListener([this](std::span<const eng::DiagnosticField> fields) {
      reports.push_back(eng::DiagnosticJson(fields));
    });
  }
  ~DiagnosticsRecorder() { eng::Diagnostics::RemoveListener(id_); }
  DiagnosticsRecorder(const DiagnosticsRecorder&) = delete;
  DiagnosticsRecorder& operator=(const DiagnosticsRecorder&) = delete;

  // The reports whose first field is `topic`.
  std::vector<nlohmann::ordered_json> About(const std::string& topic) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : reports)
      if (!r.empty() && r.begin().key() == topic) out.push_back(r);
    return out;
  }

  std::vector<nlohmann::ordered_json> reports;

 private:
  int id_ = 0;
};

// Hands every report whose first field is `topic` to `heard` while it lives.
class DiagnosticsTap {
 public:
  DiagnosticsTap(std::string topic, std::function<void(const nlohmann::ordered_json&)> heard) {
    id_ = eng::Diagnostics::AddListener([topic = std::move(topic), heard = std::move(heard)](std::span<const eng::DiagnosticField> fields) {
      if (!fields.empty() && fields[0].name == topic) heard(eng::DiagnosticJson(fields));
    });
  }
  ~DiagnosticsTap() { eng::Diagnostics::RemoveListener(id_); }
  DiagnosticsTap(const DiagnosticsTap&) = delete;
  DiagnosticsTap& operator=(const DiagnosticsTap&) = delete;

 private:
  int id_ = 0;
};

}  // namespace testing_support
