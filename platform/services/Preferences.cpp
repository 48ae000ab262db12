// Loading, validating and atomically saving the preference file. A bad file is reported once and
// kept aside; every failure is logged through Log::Error and the values stay in memory.
#include "platform/services/Preferences.h"

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/data/DataFile.h"
#include "platform/data/FieldCodec.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// JSON strings hold Unicode text only; the serializer is the judge of what it can write.
bool CanBeSaved(const std::string& key) {
  try {
    (void)json(key).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

// The key as printable ASCII, for error messages about keys that are not valid UTF-8.
std::string Escaped(std::string_view key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xf];
    }
  }
  return escaped;
}

}  // namespace

namespace {

// Why an integer value cannot be stored, or empty when it can (then `out` holds it).
std::string IntProblem(const json& value, int& out) {
  if (!value.is_number_integer()) return "expected an integer, found " + Describe(value);
  const bool inRange = value.is_number_unsigned()
                           ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
                           : value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
  if (!inRange) return value.dump() + " is outside the int range";
  out = static_cast<int>(value.get<std::int64_t>());
  return {};
}

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD, and whether any was.
bool ReplaceInvalidUtf8(std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool replaced = false;
  for (size_t at = 0; at < text.size();) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    bool good = length > 0 && at + length <= text.size();
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t i = 1; good && i < length; ++i) {
      good = (byte(at + i) & 0xC0) == 0x80;
      code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    good = good && code >= kSmallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (good) {
      out.append(text, at, length);
      at += length;
    } else {
      out += "\xEF\xBF\xBD";
      replaced = true;
      ++at;
    }
  }
  text = std::move(out);
  return replaced;
}

// Reads the top object of a preference file leniently, for a file the strict reader refused: a
// key named twice is dropped, so is one that is not valid UTF-8 and every value that is not a
// plain int; the other keys are kept. Nested values are skipped however deep they go.
class Salvage {
 public:
  explicit Salvage(bool keysMayHoldReplacements) : replacements_(keysMayHoldReplacements) {}

  bool null() { return Scalar(json(nullptr)); }
  bool boolean(bool v) { return Scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return Scalar(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Scalar(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return Scalar(json(v)); }
  bool string(json::string_t& v) { return Scalar(json(v)); }
  bool binary(json::binary_t&) { return Scalar(json("binary")); }
  bool start_object(std::size_t) {
    if (depth_ == 0) topIsObject = true;
    return Open();
  }
  bool start_array(std::size_t) { return depth_ != 0 && Open(); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(json::string_t& k) {
    if (depth_ == 1) key_ = k;
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t byte, const std::string& token, const Exception& ex) {
    failedAt_ = byte;
    failedToken_ = token;
    overflow_ = std::string_view(ex.what()).find("number overflow") != std::string_view::npos;
    return false;
  }

  // Every key, in file order, with its int or the reason it was dropped.
  std::vector<std::pair<std::string, std::string>> problems;
  std::map<std::string, int, std::less<>> values;
  size_t failedAt_ = 0;
  std::string failedToken_;
  bool overflow_ = false;
  bool topIsObject = false;

  void Finish() {
    for (const std::string& k : twice_) {
      values.erase(k);
      problems.emplace_back(k, "is named more than once");
    }
  }

 private:
  bool Open() {
    if (depth_ == 1) Drop("expected an integer, found a list or an object");
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  bool Scalar(const json& value) {
    if (depth_ == 0) return false;  // a bare value at the top
    if (depth_ != 1) return true;
    if (Seen()) return true;
    int v = 0;
    if (std::string problem = IntProblem(value, v); !problem.empty()) {
      problems.emplace_back(key_, problem);
      return true;
    }
    if (replacements_ && key_.find("\xEF\xBF\xBD") != std::string::npos) {
      problems.emplace_back(key_, "is not valid UTF-8");
      return true;
    }
    values[key_] = v;
    return true;
  }
  void Drop(const std::string& why) {
    if (!Seen()) problems.emplace_back(key_, why);
  }
  // True when the key was met before (it is then dropped whole).
  bool Seen() {
    if (seen_.insert(key_).second) return false;
    twice_.insert(key_);
    return true;
  }

  bool replacements_;
  int depth_ = 0;
  std::string key_;
  std::set<std::string, std::less<>> seen_, twice_;
};

// The keys a refused file still holds, or nothing when its structure is broken (a syntax error,
// not an object at the top).
std::optional<Salvage> SalvageKeys(std::string_view bytes) {
  std::string text(bytes);
  const bool replaced = ReplaceInvalidUtf8(text);
  // A number past a double stops the parser: it becomes null (a dropped value) and the parse runs
  // again, a bounded number of times.
  for (int attempt = 0; attempt < 64; ++attempt) {
    Salvage salvage(replaced);
    try {
      if (json::sax_parse(text, &salvage)) {
        if (!salvage.topIsObject) return std::nullopt;
        salvage.Finish();
        return salvage;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (!salvage.overflow_ || salvage.failedToken_.empty()) return std::nullopt;
    const size_t at = text.rfind(salvage.failedToken_, salvage.failedAt_);
    if (at == std::string::npos) return std::nullopt;
    text.replace(at, salvage.failedToken_.size(), "null");
  }
  return std::nullopt;
}

}  // namespace

PreferenceText ReadPreferenceText(std::string_view bytes) {
  PreferenceText read;
  if (bytes.empty()) {
    read.error = "the file is empty";
    return read;
  }
  ParsedFile parsed = ParseJsonText(bytes, "prefs");
  if (!parsed.error.empty()) {
    read.error = parsed.error.substr(std::string_view("prefs: ").size());  // the caller names the file
    ReplaceInvalidUtf8(read.error);  // the parser quotes what it read, which may be the bad bytes
    if (std::optional<Salvage> salvage = SalvageKeys(bytes)) {
      read.values = std::move(salvage->values);
      for (const auto& [key, problem] : salvage->problems)
        read.dropped.push_back("key '" + Clip(Escaped(key)) + "': " + problem);
    }
    return read;
  }
  const json& document = parsed.doc;
  if (!document.is_object()) {
    read.error = std::string("expected a JSON object, found ") + document.type_name();
    return read;
  }
  for (const auto& [key, value] : document.items()) {
    int v = 0;
    if (std::string problem = IntProblem(value, v); !problem.empty()) {
      read.dropped.push_back("key '" + Clip(key) + "': " + problem);
      continue;
    }
    read.values[key] = v;
  }
  return read;
}

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)), saving_(true) {
  RemoveStaleTemporaries(file_);
  Load();
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  const auto [it, inserted] = values_.insert_or_assign(std::string(key), value);
  if (inserted && saving_ && !CanBeSaved(it->first)) {
    Log::Error(file_.string() + ": key '" + Clip(Escaped(key)) + "' is not valid UTF-8, so it is kept in memory and not saved");
  }
  Save();
}

void PreferenceStore::SetInts(const std::vector<std::pair<std::string, int>>& pairs) {
  for (const auto& [key, value] : pairs) {
    const auto [it, inserted] = values_.insert_or_assign(key, value);
    if (inserted && saving_ && !CanBeSaved(it->first))
      Log::Error(file_.string() + ": key '" + Clip(Escaped(key)) + "' is not valid UTF-8, so it is kept in memory and not saved");
  }
  if (!pairs.empty()) Save();
}

bool PreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferenceStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  Save();
}

const std::filesystem::path& PreferenceStore::File() const { return file_; }

void PreferenceStore::Load() {
  const std::string name = file_.string();
  std::error_code error;
  const auto status = fs::status(file_, error);
  if (status.type() == fs::file_type::not_found) return;  // first run: nothing saved yet

  // A file that cannot be read is never saved over: its contents may still be good.
  std::string bytes;
  const std::string unreadable = error ? "cannot be read (" + error.message() + ")"
                                       : ReadRegularFile(file_, kMaxPreferenceFileBytes, bytes);
  if (!unreadable.empty()) {
    saving_ = false;
    Log::Error(name + ": " + unreadable + ", so changes will not be saved");
    return;
  }

  PreferenceText read = ReadPreferenceText(bytes);
  if (!read.error.empty()) {
    // Refused whole: move it aside, so no save overwrites it, and keep the keys it still holds.
    std::string kept;
    if (!read.values.empty() || !read.dropped.empty()) {
      kept = "; kept its " + std::to_string(read.values.size()) + " readable " + (read.values.size() == 1 ? "key" : "keys");
      for (const std::string& p : read.dropped) kept += "; dropped " + p;
    }
    std::string failure;
    if (const auto aside = MoveAside(file_, failure)) {
      Log::Error(name + ": " + read.error + kept + "; moved aside to " + aside->string());
      values_ = std::move(read.values);
      if (!values_.empty()) Save();
    } else {
      saving_ = false;
      values_ = std::move(read.values);
      Log::Error(name + ": " + read.error + kept + "; it could not be moved aside (" + failure +
                 "), so changes will not be saved");
    }
    return;
  }
  values_ = std::move(read.values);
  if (read.dropped.empty()) return;

  // Some keys are bad: keep a copy of the original aside, keep the good values and save them.
  std::string problems;
  for (const std::string& p : read.dropped) problems += (problems.empty() ? "" : "; ") + p;
  std::string failure;
  const auto aside = CopyAside(file_, bytes, failure);
  if (!aside) {
    saving_ = false;
    Log::Error(name + ": " + problems + "; the original could not be copied aside (" + failure +
               "), so changes will not be saved");
    return;
  }
  Log::Error(name + ": " + problems + "; dropped " + (read.dropped.size() == 1 ? "that key" : "those keys") +
             " and kept the other values; the original is kept at " + aside->string());
  Save();
}

void PreferenceStore::Save() const {
  if (!saving_ || file_.empty()) return;
  const auto fail = [this](const std::string& reason) { Log::Error(file_.string() + ": could not save: " + reason); };

  json document = json::object();
  for (const auto& [key, value] : values_) {
    if (CanBeSaved(key)) document[key] = value;
  }
  const std::string text = document.dump(2) + "\n";  // std::map-backed objects dump keys sorted

  // A temporary file of our own in the same folder, then one rename: readers see the old file or
  // the new one, and with concurrent savers the last rename wins.
  if (const auto failure = WriteFileAtomically(file_, text)) fail(*failure);
}

}  // namespace eng
