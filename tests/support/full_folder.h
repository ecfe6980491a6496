// A folder on a small tmpfs mounted over it where the test may (as root; none for an
// empty path), unmounted at the end. Fill takes the room left there but `leave` bytes
// (so that a write past them fails with ENOSPC); options may bound the inodes too, as a
// real full disk refuses a new folder; flags (MS_RDONLY) make it a read-only disk.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace veldrix::test {

struct FullFolder {
  explicit FullFolder(const std::string& path, const std::string& options = "size=1m", unsigned long flags = 0)
      : folder(path),
        mounted(!path.empty() &&
                ::mount("tmpfs", path.c_str(), "tmpfs", flags, (options + ",mode=777").c_str()) == 0) {}
  ~FullFolder() { mounted && ::umount2(folder.c_str(), MNT_DETACH); }
  void Fill(off_t leave = 0) const {
    const int fd = mounted ? ::open((folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600) : -1;
    for (const char block[512] = {}; fd >= 0 && ::write(fd, block, sizeof block) > 0;) continue;
    if (fd >= 0 && leave > 0) (void)::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - leave);
    if (fd >= 0) ::close(fd);
  }
  const std::string folder;
  const bool mounted;
};

}  // namespace veldrix::test
