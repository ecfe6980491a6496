/*
 * Mounts a 1 MiB tmpfs over the folder for the object's lifetime; Fill packs a hidden file until
 * writes fail, Free deletes it, and both do nothing unless the mount succeeded.
 */
#include "full_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace veldrix::test {
namespace {
std::string FillerOf(const std::string& folder) { return folder + "/.filler"; }
}  // namespace

FullFolder::FullFolder(const std::string& folder) : folder_(folder) {
  mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0777") == 0;
}

FullFolder::~FullFolder() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void FullFolder::Fill() {
  if (!mounted_) return;  // never the disk the folder lies on
  const int fd = ::open(FillerOf(folder_).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  const char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  // Single bytes then take the tail smaller than one block, leaving no room at all.
  while (::write(fd, block, 1) > 0) {
  }
  ::close(fd);
}

void FullFolder::Free() {
  if (mounted_) ::unlink(FillerOf(folder_).c_str());
}

}  // namespace veldrix::test
