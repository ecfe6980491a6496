// A folder on a file system that runs out of room: a small tmpfs mounted over it
// where the test may mount one (as root), filled on demand, unmounted at the end.
#pragma once

#include <string>

namespace veldrix::test {

class FullFolder {
 public:
  // folder: an existing empty folder.
  explicit FullFolder(const std::string& folder);
  ~FullFolder();
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;

  // False where no file system could be mounted (the test is not root).
  bool mounted() const { return mounted_; }
  // Takes all the room left, so that the next write there fails with ENOSPC; Free
  // gives it back. Both do nothing where nothing was mounted.
  void Fill();
  void Free();

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace veldrix::test
