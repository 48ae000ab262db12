// Diagnostics: the engine's one channel for reports of what happened in a run, for the tools that
// watch it (the headless trace, tests). Modules and game code report a list of named fields whose
// first field says what the report is about ("event", "crowd", "wall", "boss", "press", ...); a
// listener gets every report, field by field in the reporter's order. A reporter asks Listening()
// before it builds a report, so reports cost one check while no one listens.
//
// Main thread only. Listeners run in the order they were added; one added during a delivery first
// hears the next report, one removed during a delivery is not called again.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/math/Vec.h"

namespace eng {

struct DiagnosticField;
// Fields nested under one field (an event's arguments).
struct DiagnosticGroup {
  const DiagnosticField* fields = nullptr;
  size_t count = 0;
};
using DiagnosticValue = std::variant<bool, int, float, std::string, Vec3, DiagnosticGroup>;
struct DiagnosticField {
  std::string_view name;
  DiagnosticValue value;
};

class Diagnostics {
 public:
  using Listener = std::function<void(std::span<const DiagnosticField>)>;

  static bool Listening();
  static void Report(std::span<const DiagnosticField> fields);
  static void Report(std::initializer_list<DiagnosticField> fields) { Report(std::span(fields.begin(), fields.size())); }

  // Returns an id for RemoveListener; unknown ids are ignored there.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

inline std::span<const DiagnosticField> Fields(const DiagnosticGroup& group) { return {group.fields, group.count}; }

}  // namespace eng
