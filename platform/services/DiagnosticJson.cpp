/*
 * Visits each field's variant to pick its JSON form, calling itself again for a nested group, so
 * groups can nest to any depth.
 */
#include "platform/services/DiagnosticJson.h"

#include <string>
#include <type_traits>
#include <variant>

namespace eng {

nlohmann::ordered_json DiagnosticJson(std::span<const DiagnosticField> fields) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // A repeated name keeps its first position but takes the last value.
  for (const DiagnosticField& f : fields)
    out[std::string(f.name)] = std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, Vec3>) return {v.x, v.y, v.z};
          else if constexpr (std::is_same_v<V, DiagnosticGroup>) return DiagnosticJson(Fields(v));
          else return v;
        },
        f.value);
  return out;
}

}  // namespace eng
