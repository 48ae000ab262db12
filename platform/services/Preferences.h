// The persistent integer preference store: named integers (coins, last level, settings) kept in a
// JSON file, saved atomically on every change. Problems are logged, never thrown.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

inline constexpr std::size_t kMaxPreferenceFileBytes = 1u << 20;  // 1 MiB

// What the bytes of a preference file hold: the good values, a reason per dropped key, or (in
// `error`) why nothing of it can be used.
struct PreferenceText {
  std::map<std::string, int, std::less<>> values;
  std::vector<std::string> dropped;
  std::string error;
};
PreferenceText ReadPreferenceText(std::string_view bytes);

// File format: one JSON object of key -> integer, keys sorted, pretty-printed.
//
// Saving writes a temporary file of a unique name in the same folder (created exclusively, never
// through a link), fsyncs it, then renames it over the file, so a crash leaves either the old file
// or the new one, and of concurrent savers (other processes on the same folder) the last one wins.
// A failed save logs an error naming the file and the reason and keeps the values in memory.
//
// Reading: only a regular file of at most kMaxPreferenceFileBytes is read. A file that cannot be
// used as it is (bad JSON, a number too large, nesting past the reader's limit, a key named twice
// or not valid UTF-8, not an object) logs one error naming the file and what was wrong, and is
// renamed to "<file>.corrupt" (or ".corrupt.1", ".corrupt.2", ... if taken) so no save overwrites
// it. When only some keys are at fault (named twice, not UTF-8, a value past a double or nested
// too deep) the store keeps every other key and saves them at once; a file whose structure is
// broken (a syntax error, not an object) leaves the store empty. An object with some bad values (not an integer, or outside the int range) keeps
// its good values: one error names the dropped keys, a copy of the original is kept at the next
// free ".corrupt" name, and the good values are saved at once. If the original cannot be kept
// aside, the store stays in memory only for its lifetime.
//
// Keys are any std::string. A key that is not valid UTF-8 cannot be written to JSON: it is kept in
// memory for this store's lifetime, not saved, and SetInt logs an error for it.
//
// Opening a store removes the stale temporary files that killed saves left beside the file.
//
// Not thread-safe: use a store from one thread at a time. Not copyable, so two live objects never
// write the same file from diverging values.
class PreferenceStore {
 public:
  PreferenceStore();                                     // in memory only, never saved
  explicit PreferenceStore(std::filesystem::path file);  // loads the file if it exists
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  PreferenceStore(PreferenceStore&&) = default;
  PreferenceStore& operator=(PreferenceStore&&) = default;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);  // stored and saved at once
  // Stores every pair in order (a later pair of the same key wins), then saves once.
  void SetInts(const std::vector<std::pair<std::string, int>>& pairs);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);       // saved at once
  const std::filesystem::path& File() const;  // empty for in-memory
  const std::map<std::string, int, std::less<>>& Values() const { return values_; }  // every key, sorted

 private:
  void Load();
  void Save() const;

  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;
  bool saving_ = false;  // false for in-memory stores and when a bad file could not be moved aside
};

}  // namespace eng
