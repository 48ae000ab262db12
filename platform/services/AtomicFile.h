// Saving a file so that it always holds either its old bytes or its new ones, and moving a file
// that cannot be used out of the way so that no save lands on top of it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Writes `bytes` to a temporary file created exclusively (a fresh name, never an existing file) in
// `file`'s folder, flushes it to the disk, renames it over `file` and syncs the folder. The folder
// is created when missing unless `folder` says it must exist (output files the user names). A `file` that exists and is not a regular file (a link, a folder, a
// device, a FIFO) is refused untouched. On failure (a short write on a full disk, say) `file` is
// left exactly as it was, the temporary file is removed, and the reason (naming the path that
// failed) is returned; nothing is logged.
enum class MissingFolder { Create, Refuse };
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                               MissingFolder folder = MissingFolder::Create);

// Called with the file after each save of WriteFileAtomically that succeeded (the browser build
// copies its save folder to the browser's storage then). Empty, the default: nothing is called.
void SetSaveListener(std::function<void(const std::filesystem::path&)> listener);

// Temporary files of WriteFileAtomically are named "<file>.tmp.XXXXXX". Removes those beside
// `file` that a killed save left behind: regular files of exactly that pattern, last changed at
// least `minimumAge` ago (so a save running now in another process keeps its own). Returns how
// many were removed; a folder that cannot be listed removes nothing.
int RemoveStaleTemporaries(const std::filesystem::path& file,
                           std::chrono::seconds minimumAge = std::chrono::seconds(60));

// Renames `file` (a file or a folder) to "<file>.corrupt", or to the first free one of
// "<file>.corrupt.1", ".corrupt.2", ... Returns the new path, or nothing with `error` set.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& error);

// Keeps a copy of `bytes` (a file's original contents) aside under the first free one of the same
// names, created exclusively and flushed to the disk. Returns its path, or nothing with `error` set.
std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& file, std::string_view bytes,
                                               std::string& error);

}  // namespace eng
