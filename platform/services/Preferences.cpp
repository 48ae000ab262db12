// Loading, validating and atomically saving the preference file. A bad file is reported once and
// kept aside; every failure is logged through Log::Error and the values stay in memory.
#include "platform/services/Preferences.h"

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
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

PreferenceText ReadPreferenceText(std::string_view bytes) {
  PreferenceText read;
  if (bytes.empty()) {
    read.error = "the file is empty";
    return read;
  }
  ParsedFile parsed = ParseJsonText(bytes, "prefs");
  if (!parsed.error.empty()) {
    read.error = parsed.error.substr(std::string_view("prefs: ").size());  // the caller names the file
    return read;
  }
  const json& document = parsed.doc;
  if (!document.is_object()) {
    read.error = std::string("expected a JSON object, found ") + document.type_name();
    return read;
  }
  for (const auto& [key, value] : document.items()) {
    const std::string where = "key '" + Clip(key) + "': ";
    if (!value.is_number_integer()) {
      read.dropped.push_back(where + "expected an integer, found " + Describe(value));
      continue;
    }
    const bool inRange = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
                             : value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
    if (!inRange) {
      read.dropped.push_back(where + value.dump() + " is outside the int range");
      continue;
    }
    read.values[key] = static_cast<int>(value.get<std::int64_t>());
  }
  return read;
}

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)), saving_(true) { Load(); }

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
    // Nothing in it can be used: move it aside whole, so no save overwrites it.
    std::string failure;
    if (const auto aside = MoveAside(file_, failure)) {
      Log::Error(name + ": " + read.error + "; moved aside to " + aside->string());
    } else {
      saving_ = false;
      Log::Error(name + ": " + read.error + "; it could not be moved aside (" + failure +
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
