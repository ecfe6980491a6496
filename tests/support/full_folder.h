// A folder on a file system that runs out of room: a small tmpfs mounted over it
// where the test may mount one (as root), unmounted at the end. Fill takes all the
// room left, so that the next write there fails with ENOSPC; Free gives it back.
// Both do nothing where nothing was mounted.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace veldrix::test {

class FullFolder {
 public:
  explicit FullFolder(const std::string& folder)
      : folder_(folder), mounted_(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=777") == 0) {}
  ~FullFolder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void Fill() {
    const int fd = mounted_ ? ::open((folder_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600) : -1;
    for (const char block[512] = {}; fd >= 0 && ::write(fd, block, sizeof block) > 0;) {
    }
    if (fd >= 0) ::close(fd);
  }
  void Free() {
    if (mounted_) ::unlink((folder_ + "/.filler").c_str());
  }

 private:
  std::string folder_;
  bool mounted_;
};

}  // namespace veldrix::test
