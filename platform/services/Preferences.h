// The persistent integer preference store: named integers (coins, last level, settings) kept in a
// JSON file, saved atomically on every change. Problems are logged, never thrown.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace eng {

// File format: one JSON object of key -> integer, keys sorted, pretty-printed.
//
// Saving writes "<file>.tmp" in the same folder, flushes and fsyncs it, then renames it over the
// file, so a crash leaves either the old file or the new one. A failed save logs an error naming
// the file and the reason and keeps the values in memory.
//
// A file that cannot be used (bad JSON, not an object, a value that is not an integer in int range)
// logs one error naming the file and what was wrong, and the store starts empty. The bad file is
// renamed to "<file>.corrupt" (or ".corrupt.1", ".corrupt.2", ... if taken) so no save overwrites
// it; if it cannot be moved aside the store stays in memory only for its lifetime.
//
// Keys are any std::string. A key that is not valid UTF-8 cannot be written to JSON: it is kept in
// memory for this store's lifetime, not saved, and SetInt logs an error for it.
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
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);       // saved at once
  const std::filesystem::path& File() const;  // empty for in-memory

 private:
  void Load();
  void Save() const;

  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;
  bool saving_ = false;  // false for in-memory stores and when a bad file could not be moved aside
};

}  // namespace eng
