// The lock that keeps one program per program folder: the desktop program and
// every runner invocation hold it on data/.lock for their whole life, writers
// alone, read-only commands shared among themselves. Taken by the entry
// points (runner main, main window start-up) before the store is opened.
// The lock is a POSIX record lock: nothing else in the process may open the
// lock file, since closing any descriptor of it releases the lock.
#pragma once

#include <filesystem>
#include <string>

namespace taviron {

enum class LockKind { Exclusive, Shared };

class HomeLock {
 public:
  // Takes the lock on <data_folder>/.lock (both created if needed) without
  // waiting; an exclusive holder writes its process id into the file. Throws
  // UserError naming the process that holds the lock when another program
  // has it, StoreError when the file cannot be opened.
  HomeLock(const std::filesystem::path& data_folder, LockKind kind);
  // Releases the lock (closing the file does).
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  LockKind kind() const { return kind_; }
  static std::filesystem::path lock_file(const std::filesystem::path& data_folder);

 private:
  int fd_ = -1;
  LockKind kind_;
};

}  // namespace taviron
