// Reading the scripted actions of the command line.
#include "app/DriveScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/data/Asset.h"

namespace app {

namespace {

constexpr double kLatest = 86400;      // the longest run the command line allows
// Added to a tap's time by LastTime.
constexpr double kOneFrame = 1.0 / 60;

// A time in seconds: a plain non-negative decimal number.
std::optional<double> ParseTime(const std::string& text) {
  // Only digits and dots pass, which rules out signs, exponents, "inf" and "nan" before the
  // conversion could accept them.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used: for "1.2.3" the conversion stops after "1.2", so the text is
  // refused.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value > kLatest)
    return std::nullopt;
  return value;
}

// "Scene/rest..." with a plain scene name and a non-empty entity path.
bool IsScenePath(const std::string& path) {
  const size_t slash = path.find('/');
  // Refuses "/Canvas", "UI" and "UI/"; the next line refuses an empty part in the middle, as in
  // "UI//Start".
  if (slash == 0 || slash == std::string::npos || slash + 1 >= path.size() || path.back() == '/') return false;
  return path.find("//") == std::string::npos;
}

const char* const kTimeError = "the time is a number of seconds from 0 to 86400";
const char* const kPathError = "the path is a scene name and an entity path, e.g. UI/Canvas/MainPanel/Start";

// Splits "T=REST" at the first '='.
std::string SplitTime(const std::string& text, std::string& time, std::string& rest) {
  // Later '=' signs stay in `rest`, which ParseCall needs: "3=UI/Menu:Open=5" gives "3" and
  // "UI/Menu:Open=5".
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return "expected TIME=...";
  time = text.substr(0, eq);
  rest = text.substr(eq + 1);
  return {};
}

}  // namespace

// The time by which every scripted action is over, or 0 for an empty script. A tap lasts one
// frame, so a tap at 2 ends at about 2.017; holds and drags count to their release.
double DriveScript::LastTime() const {
  double last = 0;
  for (const Tap& t : taps) last = std::max(last, t.at + kOneFrame);
  for (const Hold& h : holds) last = std::max(last, h.to);
  for (const Drag& d : drags) last = std::max(last, d.to);
  for (const Call& c : calls) last = std::max(last, c.at);
  for (const Snapshot& s : snapshots) last = std::max(last, s.at);
  return last;
}

std::string ParseTap(const std::string& text, DriveScript& script) {
  std::string time, path;
  if (std::string err = SplitTime(text, time, path); !err.empty()) return "expected TIME=PATH";
  const std::optional<double> at = ParseTime(time);
  if (!at) return kTimeError;
  if (!IsScenePath(path)) return kPathError;
  // Added only after every check has passed, so a failed parse leaves the script unchanged; the
  // other parsers here do the same. The original text is kept with the action.
  script.taps.push_back({*at, path, text});
  return {};
}

std::string ParseHold(const std::string& text, DriveScript& script) {
  std::string times, path;
  if (std::string err = SplitTime(text, times, path); !err.empty()) return "expected FROM-TO=PATH";
  // Times cannot be negative, so the first dash must be the separator. In "1-2-3" the second part
  // is "2-3", which ParseTime refuses.
  const size_t dash = times.find('-');
  if (dash == std::string::npos) return "expected FROM-TO=PATH";
  const std::optional<double> from = ParseTime(times.substr(0, dash));
  const std::optional<double> to = ParseTime(times.substr(dash + 1));
  if (!from || !to) return kTimeError;
  // Equal times are refused too, so a hold has a length above zero.
  if (*to <= *from) return "the finger must come up after it went down (FROM < TO)";
  if (!IsScenePath(path)) return kPathError;
  script.holds.push_back({*from, *to, path, text});
  return {};
}

std::string ParseDrag(const std::string& text, DriveScript& script) {
  constexpr double kWidest = 100000;  // pixels
  std::string times, distance;
  if (std::string err = SplitTime(text, times, distance); !err.empty()) return "expected FROM-TO=DX";
  const size_t dash = times.find('-');
  if (dash == std::string::npos) return "expected FROM-TO=DX";
  const std::optional<double> from = ParseTime(times.substr(0, dash));
  const std::optional<double> to = ParseTime(times.substr(dash + 1));
  if (!from || !to) return kTimeError;
  if (*to <= *from) return "the finger must come up after it went down (FROM < TO)";
  double dx = 0;
  const char* begin = distance.data();
  const char* end = begin + distance.size();
  // Unlike the times, the distance may be negative, and an exponent is accepted: "-120" and "1e3"
  // both pass. A leading '+' is not accepted, and text left over after the number is an error.
  const auto [used, ec] = std::from_chars(begin, end, dx);
  if (distance.empty() || ec != std::errc() || used != end || !std::isfinite(dx) || std::abs(dx) > kWidest)
    return "DX is a number of pixels from -100000 to 100000";
  script.drags.push_back({*from, *to, static_cast<float>(dx), text});
  return {};
}

std::string ParseCall(const std::string& text, DriveScript& script) {
  std::string time, rest;
  if (std::string err = SplitTime(text, time, rest); !err.empty()) return "expected TIME=PATH:Operation[=ARG]";
  const std::optional<double> at = ParseTime(time);
  if (!at) return kTimeError;
  // The path ends at the first colon, so an entity path containing one cannot be named here.
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return "expected TIME=PATH:Operation[=ARG]";
  DriveScript::Call call{*at, rest.substr(0, colon), {}, std::nullopt, text};
  std::string op = rest.substr(colon + 1);
  // Without '=' the argument stays unset, while "Open=" sets it to an empty string. Only the first
  // '=' splits, so "Open=a=b" passes "a=b".
  if (const size_t eq = op.find('='); eq != std::string::npos) {
    call.argument = op.substr(eq + 1);
    op.resize(eq);
  }
  if (!IsScenePath(call.path)) return kPathError;
  // Checked after the argument is cut off, so the argument itself may hold characters a plain name
  // cannot.
  if (op.empty() || !eng::IsPlainName(op)) return "the operation is a name, e.g. LoadNextLevel";
  call.operation = std::move(op);
  script.calls.push_back(std::move(call));
  return {};
}

std::string ParseSnapshot(const std::string& text, DriveScript& script) {
  std::string time, file;
  if (std::string err = SplitTime(text, time, file); !err.empty()) return "expected TIME=FILE";
  const std::optional<double> at = ParseTime(time);
  if (!at) return kTimeError;
  // Only an empty name is refused here. A file name may contain '=', since the split was made at
  // the first one.
  if (file.empty()) return "expected TIME=FILE";
  script.snapshots.push_back({*at, file, text});
  return {};
}

}  // namespace app
