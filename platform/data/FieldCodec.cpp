// Codecs for the scalar and vector field types.
#include "platform/data/FieldCodec.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>

namespace eng {

// Objects and lists are named by kind only, so a message never carries a whole subtree. A scalar
// whose dump is 50 bytes long becomes its first 37 bytes plus "...", 40 in all.
std::string Describe(const nlohmann::json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "a list";
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// `text[cut]` is the first byte left out. While it is a UTF-8 continuation byte the cut moves
// back: with `max` 80 and a two-byte character at bytes 79 and 80, 79 bytes are kept.
std::string Clip(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  // Cut at a character boundary so the message stays valid UTF-8.
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// The unsigned test has to come first, because is_number_integer() is also true for unsigned
// values. Read as signed, 18446744073709551615 would turn into -1 and pass the range check.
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
  // Testing the kind before the range gives each failure its own message: 3.0 is "expected an
  // integer", 3000000000 is "out of range". In both cases `out` keeps its old value.
  if (!v.is_number_integer()) return "expected an integer, got " + Describe(v);
  const std::optional<int> value = IntValue(v);
  if (!value) return "integer " + v.dump() + " is out of range";
  out = *value;
  return {};
}

std::string FieldCodec<float>::Decode(const nlohmann::json& v, float& out, ReadContext&) {
  if (!v.is_number()) return "expected a number, got " + Describe(v);
  const double d = v.get<double>();
  // The check is made on the narrowed value: 1e39 is a finite double but becomes infinity as a
  // float.
  if (!std::isfinite(static_cast<float>(d))) return "number " + v.dump() + " is out of range";
  out = static_cast<float>(d);
  return {};
}

nlohmann::json FieldCodec<float>::Encode(float value, const WriteContext&) {
  if (!std::isfinite(value)) return nullptr;
  // The shortest decimal that reads back as this float, so 0.1f is written 0.1.
  char text[32];
  // to_chars writes no terminator and strtod needs one; the shortest form of a float is well under
  // 32 characters, so there is room for it. Returning `value` directly would widen 0.1f to
  // 0.10000000149011612.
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
// `out` must have room for `n` floats. Elements before a bad one are already written when this
// returns, so the vector codecs pass a local array and assign their result only on success. The
// index leads the message, as in `[1]: expected a number, got "x"`.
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

std::string FieldCodec<Color>::Decode(const nlohmann::json& v, Color& out, ReadContext&) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // The length test guards `s[0]`, and the digit test ensures that std::stoi below gets two hex
    // digits each time and cannot throw.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 because the string
      // has only seven characters.
      auto byte = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
      out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
      return {};
    }
    return "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + Describe(v);
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    // Alpha starts at 1, so a list of three numbers is opaque.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      // Values outside 0 to 1 are refused, not clamped. The kind is tested first because
      // get<double>() throws on a string or a list.
      if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1)
        return "colour components are numbers from 0 to 1, got " + Describe(v[i]);
      c[i] = v[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return {};
  }
  return "expected a colour ([r, g, b, a] or \"#rrggbb\"), got " + Describe(v);
}

nlohmann::json FieldCodec<Color>::Encode(const Color& c, const WriteContext&) {
  // Non-finite components are replaced before the clamp, since std::clamp passes NaN through and
  // lround has no defined result for it; infinity therefore becomes 0, not 1. For example, 0.5 *
  // 255 = 127.5 rounds to 128, written as 80, which reads back as about 0.502.
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f) * 255)); };
  // Holds '#', eight hex digits and the terminator exactly; the clamp in `byte` keeps each
  // component to two digits.
  char text[10];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return std::string(text);
}

}  // namespace eng
