#pragma once
// One program per list's data (durability rule 10): an exclusive advisory
// lock (flock) on the data folder's own descriptor, held for the whole run.
// It leaves no file behind and goes with the process, however it ends.

#include <string>

namespace kelvarin {

class FolderLock {
public:
    enum class Wait { No, Yes };

    // Locks the folder at `path`. With Wait::No, a folder another process
    // holds gives a lock that is not held(); with Wait::Yes it waits for it.
    // Throws FileError (Read) when the folder cannot be opened or locked.
    FolderLock(const std::string& path, Wait wait);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace kelvarin
