// Test support: records the reports of the diagnostics channel while it lives, each as a JSON
// object of its fields in order (a group of fields as an object, a vector as [x, y, z]).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/services/Diagnostics.h"

namespace testing_support {

inline nlohmann::ordered_json ReportJson(std::span<const eng::DiagnosticField> fields) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const eng::DiagnosticField& f : fields)
    out[std::string(f.name)] = std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, eng::Vec3>) return {v.x, v.y, v.z};
          else if constexpr (std::is_same_v<V, eng::DiagnosticGroup>) return ReportJson(eng::Fields(v));
          else return v;
        },
        f.value);
  return out;
}

class DiagnosticsRecorder {
 public:
  DiagnosticsRecorder() {
    id_ = eng::Diagnostics::AddListener([this](std::span<const eng::DiagnosticField> fields) {
      reports.push_back(ReportJson(fields));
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
      if (!fields.empty() && fields[0].name == topic) heard(ReportJson(fields));
    });
  }
  ~DiagnosticsTap() { eng::Diagnostics::RemoveListener(id_); }
  DiagnosticsTap(const DiagnosticsTap&) = delete;
  DiagnosticsTap& operator=(const DiagnosticsTap&) = delete;

 private:
  int id_ = 0;
};

}  // namespace testing_support
