// Tells when a file below a folder changes: inotify on a thread that sleeps in poll().
#include "folder_watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace wander::tools::preview {

namespace fs = std::filesystem;

namespace {

// What an editor's save, a copy, a rename or a touch does to a file or a folder. Writes still
// in progress are not among them: a file counts as changed once it is closed.
constexpr std::uint32_t Changes = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                  IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A world has a handful of folders; a deeper tree is not one.
constexpr int MaxDepth = 4;

}  // namespace

struct FolderWatch::State {
  fs::path folder;
  std::function<void()> changed;
  int notify = -1;
  int stop = -1;  // an eventfd that ends the thread
  std::thread thread;
  std::string problem;

  void WatchTree() {
    inotify_add_watch(notify, folder.c_str(), Changes);
    std::error_code status;
    for (auto it = fs::recursive_directory_iterator(folder, status);
         !status && it != fs::recursive_directory_iterator(); it.increment(status)) {
      if (it.depth() >= MaxDepth) {
        it.disable_recursion_pending();
        continue;
      }
      std::error_code kind;
      if (it->is_directory(kind)) {
        inotify_add_watch(notify, it->path().c_str(), Changes);
      }
    }
  }

  void Run() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      pollfd waits[2] = {{notify, POLLIN, 0}, {stop, POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return;
      }
      if ((waits[1].revents & POLLIN) != 0) {
        return;
      }
      // Take the whole burst: what arrives within a few milliseconds of the first event.
      bool any = false;
      for (;;) {
        ssize_t got = read(notify, buffer, sizeof buffer);
        if (got > 0) {
          any = true;
        }
        pollfd more = {notify, POLLIN, 0};
        if (poll(&more, 1, 5) <= 0) {
          break;
        }
      }
      if (any) {
        WatchTree();  // folders made since are watched too
        changed();
      }
    }
  }
};

FolderWatch::FolderWatch(fs::path folder, std::function<void()> changed)
    : state_(std::make_unique<State>()) {
  state_->folder = std::move(folder);
  state_->changed = std::move(changed);
  state_->notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state_->stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->notify < 0 || state_->stop < 0) {
    state_->problem = std::string("cannot watch for changes: ") + std::strerror(errno);
    return;
  }
  if (inotify_add_watch(state_->notify, state_->folder.c_str(), Changes) < 0) {
    state_->problem = "cannot watch " + state_->folder.string() + ": " + std::strerror(errno);
    return;
  }
  state_->WatchTree();
  state_->thread = std::thread([state = state_.get()] { state->Run(); });
}

FolderWatch::~FolderWatch() {
  if (state_->thread.joinable()) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(state_->stop, &one, sizeof one);
    state_->thread.join();
  }
  if (state_->notify >= 0) {
    close(state_->notify);
  }
  if (state_->stop >= 0) {
    close(state_->stop);
  }
}

bool FolderWatch::Running() const {
  return state_->thread.joinable();
}

const std::string& FolderWatch::Problem() const {
  return state_->problem;
}

}  // namespace wander::tools::preview
