// Loading, validating and atomically saving the preference file. A bad file is reported once and
// kept aside; every failure is logged through Log::Error and the values stay in memory.
#include "platform/services/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "platform/data/DataFile.h"
#include "platform/data/FieldCodec.h"
#include "platform/services/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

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

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

// "<file>.corrupt", or the first of "<file>.corrupt.1", ".2", ... that does not exist yet.
std::string CorruptSuffix(int n) { return n == 0 ? ".corrupt" : ".corrupt." + std::to_string(n); }
fs::path FreeCorruptName(const fs::path& file) {
  for (int n = 0;; ++n) {
    std::error_code error;
    const fs::path candidate = WithSuffix(file, CorruptSuffix(n));
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
  }
}

// A suffix no other saver picks: this process, a per-process count and a random part.
std::string TemporarySuffix(int) {
  static std::atomic<unsigned> count{0};
  static const unsigned salt = std::random_device{}();
  return ".tmp." + std::to_string(::getpid()) + "." + std::to_string(count++) + "." + std::to_string(salt);
}

// Creates a file that did not exist (never following a link), writes all of `text` and makes it
// durable. Returns the failure, if any, with its errno in `error`.
std::optional<std::string> WriteNewFileDurably(const fs::path& path, const std::string& text, int& error) {
  error = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return "cannot create " + path.string() + ": " + ErrnoText(error);
  }
  std::optional<std::string> failure;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = "cannot write " + path.string() + ": " + ErrnoText(errno);
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (!failure && ::fsync(fd) != 0) failure = "cannot sync " + path.string() + ": " + ErrnoText(errno);
  if (::close(fd) != 0 && !failure) failure = "cannot close " + path.string() + ": " + ErrnoText(errno);
  if (failure) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  return failure;
}

// Writes `text` to a new file "<file><suffix(n)>" for the first n whose name is free, and says
// which in `used`. Names already taken (by another saver, a stale file or a link) are passed over.
std::optional<std::string> WriteFreshFile(const fs::path& file, std::string (*suffix)(int), const std::string& text,
                                          fs::path& used) {
  std::optional<std::string> failure;
  for (int n = 0; n < 100; ++n) {
    used = WithSuffix(file, suffix(n));
    int error = 0;
    failure = WriteNewFileDurably(used, text, error);
    if (!failure || error != EEXIST) return failure;
  }
  return failure;
}

// Makes a rename inside `folder` durable. Best effort: the data itself is already synced.
void SyncFolder(const fs::path& folder) {
  const fs::path target = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  (void)::close(fd);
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
    const fs::path aside = FreeCorruptName(file_);
    fs::rename(file_, aside, error);
    if (error) {
      saving_ = false;
      Log::Error(name + ": " + read.error + "; it could not be moved aside (" + error.message() +
                 "), so changes will not be saved");
    } else {
      Log::Error(name + ": " + read.error + "; moved aside to " + aside.string());
    }
    return;
  }
  values_ = std::move(read.values);
  if (read.dropped.empty()) return;

  // Some keys are bad: keep a copy of the original aside, keep the good values and save them.
  std::string problems;
  for (const std::string& p : read.dropped) problems += (problems.empty() ? "" : "; ") + p;
  fs::path aside;
  if (const auto failure = WriteFreshFile(file_, CorruptSuffix, bytes, aside)) {
    saving_ = false;
    Log::Error(name + ": " + problems + "; the original could not be copied aside (" + *failure +
               "), so changes will not be saved");
    return;
  }
  Log::Error(name + ": " + problems + "; dropped " + (read.dropped.size() == 1 ? "that key" : "those keys") +
             " and kept the other values; the original is kept at " + aside.string());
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

  std::error_code error;
  const fs::path folder = file_.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, error);
    if (error) return fail("cannot create folder " + folder.string() + ": " + error.message());
  }
  // A temporary file of our own in the same folder, then one rename: readers see the old file or
  // the new one, and with concurrent savers the last rename wins.
  fs::path temporary;
  if (const auto failure = WriteFreshFile(file_, TemporarySuffix, text, temporary)) return fail(*failure);
  fs::rename(temporary, file_, error);
  if (error) {
    const std::string reason = error.message();
    fs::remove(temporary, error);
    return fail("cannot replace it with " + temporary.string() + ": " + reason);
  }
  SyncFolder(folder);
}

}  // namespace eng
