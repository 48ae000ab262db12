// Codecs for the scalar and vector field types.
#include "platform/data/FieldCodec.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cmath>

namespace eng {

std::string Describe(const nlohmann::json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "a list";
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

std::string Clip(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  // Cut at a character boundary so the message stays valid UTF-8.
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::optional<int> IntValue(const nlohmann::json& v) {
  // JSON integers above the signed 64-bit range are stored unsigned; read each kind as itself.
  if (v.is_number_unsigned()) {
    const auto wide = v.get<unsigned long long>();
    if (wide > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
    return static_cast<int>(wide);
  }
  if (v.is_number_integer()) {
    const auto wide = v.get<long long>();
    if (wide < INT_MIN || wide > INT_MAX) return std::nullopt;
    return static_cast<int>(wide);
  }
  return std::nullopt;
}

std::string FieldCodec<int>::Decode(const nlohmann::json& v, int& out, ReadContext&) {
  if (!v.is_number_integer()) return "expected an integer, got " + Describe(v);
  const std::optional<int> value = IntValue(v);
  if (!value) return "integer " + v.dump() + " is out of range";
  out = *value;
  return {};
}

std::string FieldCodec<float>::Decode(const nlohmann::json& v, float& out, ReadContext&) {
  if (!v.is_number()) return "expected a number, got " + Describe(v);
  const double d = v.get<double>();
  if (!std::isfinite(static_cast<float>(d))) return "number " + v.dump() + " is out of range";
  out = static_cast<float>(d);
  return {};
}

nlohmann::json FieldCodec<float>::Encode(float value, const WriteContext&) {
  if (!std::isfinite(value)) return nullptr;
  // The shortest decimal that reads back as this float, so 0.1f is written 0.1.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

nlohmann::json FieldCodec<Vec2>::Encode(const Vec2& v, const WriteContext& ctx) {
  return nlohmann::json::array({FieldCodec<float>::Encode(v.x, ctx), FieldCodec<float>::Encode(v.y, ctx)});
}

nlohmann::json FieldCodec<Vec3>::Encode(const Vec3& v, const WriteContext& ctx) {
  return nlohmann::json::array({FieldCodec<float>::Encode(v.x, ctx), FieldCodec<float>::Encode(v.y, ctx), FieldCodec<float>::Encode(v.z, ctx)});
}

namespace {
std::string DecodeFloats(const nlohmann::json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return "expected a list of " + std::to_string(n) + " numbers, got " + Describe(v);
  ReadContext none;
  for (size_t i = 0; i < n; ++i) {
    std::string err = FieldCodec<float>::Decode(v[i], out[i], none);
    if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
  }
  return {};
}
}  // namespace

std::string FieldCodec<Vec2>::Decode(const nlohmann::json& v, Vec2& out, ReadContext&) {
  float f[2];
  std::string err = DecodeFloats(v, f, 2);
  if (err.empty()) out = {f[0], f[1]};
  return err;
}

std::string FieldCodec<Vec3>::Decode(const nlohmann::json& v, Vec3& out, ReadContext&) {
  float f[3];
  std::string err = DecodeFloats(v, f, 3);
  if (err.empty()) out = {f[0], f[1], f[2]};
  return err;
}

}  // namespace eng
