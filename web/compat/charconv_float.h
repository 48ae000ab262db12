// Floating-point std::from_chars and std::to_chars for the browser build: emscripten 3.1.6's C++
// library has only the integer ones. Force-included by the web preset into every C++ file.
// from_chars takes what the standard's general format takes (an optional '-', digits with an
// optional point and exponent, "inf", "infinity", "nan"; no spaces, no '+', no hexadecimal) and
// reads it with the C library's correctly rounded strtod/strtof; to_chars writes the shortest
// decimal that reads back as the same value.
#pragma once
#ifdef __cplusplus

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace crowdrun_compat {

// The length of the longest general-format number at the start of [first, last), 0 if none.
inline std::size_t GeneralNumberLength(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  auto word = [&](const char* w) {
    const std::size_t n = std::strlen(w);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (lower(p[i]) != w[i]) return false;
    return true;
  };
  if (word("infinity")) return static_cast<std::size_t>(p + 8 - first);
  if (word("inf") || word("nan")) return static_cast<std::size_t>(p + 3 - first);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool digits = false;
  while (p != last && digit(*p)) ++p, digits = true;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && digit(*p)) ++p, digits = true;
  }
  if (!digits) return 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    if (e != last && digit(*e)) {
      while (e != last && digit(*e)) ++e;
      p = e;
    }
  }
  return static_cast<std::size_t>(p - first);
}

template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  const std::size_t n = GeneralNumberLength(first, last);
  if (n == 0) return {first, std::errc::invalid_argument};
  const std::string text(first, n);
  errno = 0;
  char* end = nullptr;
  const T read = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text.c_str(), &end)) : static_cast<T>(std::strtod(text.c_str(), &end));
  if (errno == ERANGE && (std::isinf(read) || read == 0)) return {first + n, std::errc::result_out_of_range};
  value = read;
  return {first + n, std::errc{}};
}

template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  char text[64];
  int length = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    length = std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
    const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text, nullptr)) : static_cast<T>(std::strtod(text, nullptr));
    if (back == value || value != value) break;
  }
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return {first + length, std::errc{}};
}

}  // namespace crowdrun_compat

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return crowdrun_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return crowdrun_compat::FromChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) { return crowdrun_compat::ToChars(first, last, value); }
inline to_chars_result to_chars(char* first, char* last, float value) { return crowdrun_compat::ToChars(first, last, value); }
}  // namespace std

#endif
