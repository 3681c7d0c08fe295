#pragma once

#include <string>

namespace platform {

// Claims a data folder for one running game: an advisory lock on a lock file in it, held
// until the lock is released or the process ends (a crash frees it too). A second game on the
// same folder would overwrite the first one's saves.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result { Acquired, InUse, Failed };
    // Locks dir/fileName, creating the folder when it is missing. Failed: the lock file cannot be
    // made (error() says why); the game may still run, it only lacks the guard.
    Result Acquire(const std::string& dir, const std::string& fileName);
    void Release();
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace platform
