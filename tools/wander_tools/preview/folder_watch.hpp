// Tells when a file below a folder is written, replaced, removed or re-dated, without polling.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace wander::tools::preview {

// Watches a folder and its subfolders (made later too) with the kernel's file notification on a
// thread of its own, which sleeps until something happens. A burst of changes calls changed
// once; it is called on the watching thread.
class FolderWatch {
 public:
  // Starts watching; see Running for whether the host could.
  FolderWatch(std::filesystem::path folder, std::function<void()> changed);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Whether the watch runs; when not, problem says why.
  bool Running() const;
  const std::string& Problem() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wander::tools::preview
