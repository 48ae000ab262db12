// Atomic replacement of a file (exclusive temporary file, fsync, rename, folder sync) and moving a
// bad file aside under a free ".corrupt" name.
#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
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

}  // namespace

std::optional<std::string> WriteFileAtomically(const fs::path& file, std::string_view bytes) {
  std::error_code error;
  const fs::path folder = file.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, error);
    if (error) return "cannot create folder " + folder.string() + ": " + error.message();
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
  return std::nullopt;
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
