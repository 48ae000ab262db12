// A diagnostics report as one JSON object, its fields in order (a group of fields as an object, a
// vector as [x, y, z]): the form the trace writes and tests compare against.
#pragma once

#include <nlohmann/json.hpp>
#include <span>

#include "platform/services/Diagnostics.h"

namespace eng {

nlohmann::ordered_json DiagnosticJson(std::span<const DiagnosticField> fields);

}  // namespace eng
