#include "store/home_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/errors.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

struct flock whole_file(short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return fl;
}

// The process id the last exclusive holder wrote, 0 when none is readable.
long written_pid(int fd) {
  char buf[32] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(buf, nullptr, 10);
}

[[noreturn]] void refuse(const fs::path& data_folder, long pid) {
  std::string who = pid > 0 ? " (processus " + std::to_string(pid) + ")" : "";
  throw UserError("Le dossier " + data_folder.parent_path().string() +
                  " est déjà utilisé par un autre programme TAVIRON" + who +
                  " : attendez qu'il ait terminé, puis recommencez");
}

}  // namespace

fs::path HomeLock::lock_file(const fs::path& data_folder) { return data_folder / ".lock"; }

HomeLock::HomeLock(const fs::path& data_folder, LockKind kind) : kind_(kind) {
  std::error_code ec;
  fs::create_directories(data_folder, ec);
  if (ec)
    throw StoreError("Impossible de créer le dossier " + data_folder.string() + " : " +
                     french_errno(ec.value()) + " (" + ec.message() + ")");
  const fs::path file = lock_file(data_folder);
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    int err = errno;
    throw StoreError("Impossible d'ouvrir le verrou " + file.string() + " : " + french_errno(err) + " (" +
                     std::strerror(err) + ")");
  }
  const short type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
  for (int attempt = 0;; ++attempt) {
    struct flock fl = whole_file(type);
    if (fcntl(fd_, F_SETLK, &fl) == 0) break;
    int err = errno;
    if (err != EACCES && err != EAGAIN) {
      ::close(fd_);
      throw StoreError("Impossible de verrouiller " + file.string() + " : " + french_errno(err) + " (" +
                       std::strerror(err) + ")");
    }
    // Who holds it: the system knows; the file tells when the holder is gone
    // between the two calls.
    struct flock holder = whole_file(type);
    long pid = 0;
    if (fcntl(fd_, F_GETLK, &holder) == 0) {
      if (holder.l_type == F_UNLCK && attempt < 3) continue;  // released meanwhile: try again
      if (holder.l_type != F_UNLCK) pid = holder.l_pid;
    }
    if (pid <= 0) pid = written_pid(fd_);
    ::close(fd_);
    fd_ = -1;
    refuse(data_folder, pid);
  }
  if (kind == LockKind::Exclusive) {
    std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
    // The id is a help for whoever looks at the file; failing to write it
    // does not stop the program.
    if (ftruncate(fd_, 0) == 0) {
      ssize_t written = pwrite(fd_, text.data(), text.size(), 0);
      (void)written;
    }
  }
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace taviron
