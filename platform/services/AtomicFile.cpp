// Atomic replacement of a file (exclusive temporary file, fsync, rename, folder sync) and moving a
// bad file aside under a free ".corrupt" name.
#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

namespace eng {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

// Writes every byte to `fd`, then flushes it to the disk.
std::optional<std::string> WriteAllAndSync(int fd, const fs::path& path, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return "cannot write " + path.string() + ": " + ErrnoText(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return "cannot sync " + path.string() + ": " + ErrnoText(errno);
  return std::nullopt;
}

// Makes a rename inside `folder` durable. Best effort: the data itself is already synced.
void SyncFolder(const fs::path& folder) {
  const fs::path target = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  (void)::close(fd);
}

std::function<void(const fs::path&)>& SaveListener() {
  static std::function<void(const fs::path&)> listener;
  return listener;
}

}  // namespace

void SetSaveListener(std::function<void(const fs::path&)> listener) { SaveListener() = std::move(listener); }

std::optional<std::string> WriteFileAtomically(const fs::path& file, std::string_view bytes, MissingFolder missing) {
  std::error_code error;
  const fs::path folder = file.parent_path();
  if (!folder.empty() && missing == MissingFolder::Refuse) {
    if (!fs::is_directory(folder, error)) return "cannot write " + file.string() + ": no folder " + folder.string();
  } else if (!folder.empty()) {
    fs::create_directories(folder, error);
    if (error) return "cannot create folder " + folder.string() + ": " + error.message();
  }
  // The rename would replace a link itself, or a device node, or fail on a folder: none of them is
  // a file of ours, so none is touched.
  struct stat existing {};
  if (::lstat(file.c_str(), &existing) == 0) {
    if (S_ISLNK(existing.st_mode)) return file.string() + ": is a symbolic link; only a regular file is replaced";
    if (S_ISDIR(existing.st_mode)) return file.string() + ": is a folder; only a regular file is replaced";
    if (!S_ISREG(existing.st_mode))
      return file.string() + ": is not a regular file (a device, FIFO or socket); only a regular file is replaced";
  } else if (errno != ENOENT) {
    return "cannot look at " + file.string() + ": " + ErrnoText(errno);
  }

  // mkstemp opens a name of its own making with O_CREAT | O_EXCL, so two saves (or a stale
  // temporary file of a killed run) never share a file.
  std::string pattern = WithSuffix(file, ".tmp.XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return "cannot create a temporary file beside " + file.string() + ": " + ErrnoText(errno);
  const fs::path temporary(name.data());

  std::optional<std::string> failure;
  if (::fchmod(fd, 0644) != 0) failure = "cannot set the mode of " + temporary.string() + ": " + ErrnoText(errno);
  if (!failure) failure = WriteAllAndSync(fd, temporary, bytes);
  if (::close(fd) != 0 && !failure) failure = "cannot close " + temporary.string() + ": " + ErrnoText(errno);
  if (!failure) {
    fs::rename(temporary, file, error);
    if (error) failure = "cannot replace " + file.string() + " with " + temporary.string() + ": " + error.message();
  }
  if (failure) {
    fs::remove(temporary, error);
    return failure;
  }
  SyncFolder(folder);
  if (SaveListener()) SaveListener()(file);
  return std::nullopt;
}

int RemoveStaleTemporaries(const fs::path& file, std::chrono::seconds minimumAge) {
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string prefix = file.filename().string() + ".tmp.";
  const auto oldest = fs::file_time_type::clock::now() - minimumAge;
  int removed = 0;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    // mkstemp fills the six places with letters and digits.
    bool ours = true;
    for (size_t i = prefix.size(); i < name.size(); ++i)
      ours = ours && (std::isalnum(static_cast<unsigned char>(name[i])) != 0);
    std::error_code ec;
    if (!ours || it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    const auto changed = it->last_write_time(ec);
    if (ec || changed > oldest) continue;
    if (fs::remove(it->path(), ec)) ++removed;
  }
  return removed;
}

// "<file>.corrupt" for n = 0, "<file>.corrupt.n" after it.
fs::path AsideName(const fs::path& file, int n) {
  return WithSuffix(file, n == 0 ? ".corrupt" : ".corrupt." + std::to_string(n));
}

std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
  fs::path aside = AsideName(file, 0);
  for (int n = 1;; ++n) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(aside, ec))) break;
    aside = AsideName(file, n);
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  SyncFolder(file.parent_path());
  return aside;
}

std::optional<fs::path> CopyAside(const fs::path& file, std::string_view bytes, std::string& error) {
  // O_EXCL passes over names that are taken (earlier copies, another saver's, a link) without
  // ever writing through them.
  for (int n = 0; n < 1000; ++n) {
    const fs::path aside = AsideName(file, n);
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = "cannot create " + aside.string() + ": " + ErrnoText(errno);
      return std::nullopt;
    }
    std::optional<std::string> failure = WriteAllAndSync(fd, aside, bytes);
    if (::close(fd) != 0 && !failure) failure = "cannot close " + aside.string() + ": " + ErrnoText(errno);
    if (failure) {
      std::error_code ignored;
      fs::remove(aside, ignored);
      error = *failure;
      return std::nullopt;
    }
    SyncFolder(file.parent_path());
    return aside;
  }
  error = "every name beside " + file.string() + " for a copy is taken";
  return std::nullopt;
}

}  // namespace eng
