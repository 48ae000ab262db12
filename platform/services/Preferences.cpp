// Loading, validating and atomically saving the preference file. A bad file is reported once and
// moved aside; every failure is logged through Log::Error and the values stay in memory.
#include "platform/services/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/services/Log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// nlohmann reports "[json.exception.parse_error.101] parse error at line 1, column 7: <what>";
// keep the position and the description. Its column counts bytes, so say so.
std::string DescribeParseError(const json::parse_error& error) {
  std::string_view text = error.what();
  constexpr std::string_view kMarker = "parse error";
  const auto at = text.find(kMarker);
  if (at == std::string_view::npos) return std::string(text);
  text.remove_prefix(at + kMarker.size());
  if (text.starts_with(" at ")) {
    text.remove_prefix(4);
  } else if (text.starts_with(": ")) {
    text.remove_prefix(2);
  }
  std::string described(text);
  constexpr std::string_view kColumn = ", column ";
  if (described.starts_with("line ")) {
    if (const auto column = described.find(kColumn); column != std::string::npos) {
      described.replace(column, kColumn.size(), ", byte ");
    }
  }
  return described;
}

std::string Shortened(std::string text) {
  constexpr std::size_t kMax = 40;
  if (text.size() > kMax) text = text.substr(0, kMax) + "...";
  return text;
}

// Fills `out` from the file's bytes, or returns what is wrong with them.
std::optional<std::string> ParseValues(const std::string& bytes,
                                       std::map<std::string, int, std::less<>>& out) {
  if (bytes.empty()) return std::string("the file is empty");
  json document;
  try {
    document = json::parse(bytes);
  } catch (const json::parse_error& error) {
    return DescribeParseError(error);
  }
  if (!document.is_object()) {
    return std::string("expected a JSON object, found ") + document.type_name();
  }
  for (const auto& [key, value] : document.items()) {
    const std::string where = "key '" + key + "': ";
    if (!value.is_number_integer()) {
      return where + "expected an integer, found " + Shortened(value.dump());
    }
    const bool inRange =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
            : value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
    if (!inRange) return where + value.dump() + " is outside the int range";
    out[key] = static_cast<int>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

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
fs::path FreeCorruptName(const fs::path& file) {
  fs::path candidate = WithSuffix(file, ".corrupt");
  for (int n = 1;; ++n) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    candidate = WithSuffix(file, ".corrupt." + std::to_string(n));
  }
}

// Writes all of `text` to a new file at `path` and makes it durable. Returns the failure, if any.
std::optional<std::string> WriteDurably(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + path.string() + ": " + ErrnoText(errno);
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
  if (!failure && ::fsync(fd) != 0)
    failure = "cannot sync " + path.string() + ": " + ErrnoText(errno);
  if (::close(fd) != 0 && !failure)
    failure = "cannot close " + path.string() + ": " + ErrnoText(errno);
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

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::filesystem::path file)
    : file_(std::move(file)), saving_(true) {
  Load();
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  const auto [it, inserted] = values_.insert_or_assign(std::string(key), value);
  if (inserted && saving_ && !CanBeSaved(it->first)) {
    Log::Error(file_.string() + ": key '" + Escaped(key) +
               "' is not valid UTF-8, so it is kept in memory and not saved");
  }
  Save();
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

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
  if (error) {
    saving_ = false;
    Log::Error(name + ": cannot be read (" + error.message() + "), so changes will not be saved");
    return;
  }
  if (!fs::is_regular_file(status)) {
    saving_ = false;
    Log::Error(name + ": is not a regular file, so changes will not be saved");
    return;
  }
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    saving_ = false;
    Log::Error(name + ": cannot be read (" + ErrnoText(errno) + "), so changes will not be saved");
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    saving_ = false;
    Log::Error(name + ": cannot be read (" + ErrnoText(errno) + "), so changes will not be saved");
    return;
  }

  std::map<std::string, int, std::less<>> loaded;
  const auto problem = ParseValues(bytes, loaded);
  if (!problem) {
    values_ = std::move(loaded);
    return;
  }
  const fs::path aside = FreeCorruptName(file_);
  fs::rename(file_, aside, error);
  if (error) {
    saving_ = false;
    Log::Error(name + ": " + *problem + "; it could not be moved aside (" + error.message() +
               "), so changes will not be saved");
  } else {
    Log::Error(name + ": " + *problem + "; moved aside to " + aside.string());
  }
}

void PreferenceStore::Save() const {
  if (!saving_ || file_.empty()) return;
  const auto fail = [this](const std::string& reason) {
    Log::Error(file_.string() + ": could not save: " + reason);
  };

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
  const fs::path temporary = WithSuffix(file_, ".tmp");
  if (const auto failure = WriteDurably(temporary, text)) {
    fs::remove(temporary, error);
    return fail(*failure);
  }
  fs::rename(temporary, file_, error);
  if (error) {
    const std::string reason = error.message();
    fs::remove(temporary, error);
    return fail("cannot replace it with " + temporary.string() + ": " + reason);
  }
  SyncFolder(folder);
}

}  // namespace eng
