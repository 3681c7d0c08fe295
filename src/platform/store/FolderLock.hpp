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
    // Locks dir/fileName, creating the folder and the file when they are missing; a lock file
    // this user may only read is locked all the same. Failed: the lock cannot be taken at all
    // (error() says why); another game may hold the folder, so it counts as in use.
    Result Acquire(const std::string& dir, const std::string& fileName);
    void Release();
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace platform
