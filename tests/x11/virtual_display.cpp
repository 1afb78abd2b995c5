// A virtual X server for one test: started with a free display number, watched through Xlib,
// typed into through the key tool, which sends real key events as a keyboard would.
#include "x11/virtual_display.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/process.hpp"

namespace wander::testing {

namespace {

constexpr int ServerStartSeconds = 10;
constexpr int ServerEndSeconds = 5;
constexpr int ToolSeconds = 15;
// Far beyond the longest window test, and well within the test runner's limit for them.
constexpr int HangSeconds = 90;

// The full path of a program on PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return "";
}

// Xlib's default handler ends the process on any protocol error; a window that went away while
// a test looked at it is an answer here, not a reason to stop.
int NoteError(Display*, XErrorEvent*) {
  return 0;
}

// The 8-bit value of the component that mask selects in pixel.
std::uint8_t Component(unsigned long pixel, unsigned long mask) {
  if (mask == 0) {
    return 0;
  }
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) {
    ++shift;
  }
  unsigned long top = mask >> shift;
  unsigned long value = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>(value * 255UL / top);
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream stream(file);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A process or thread (its folder under /proc) as the kernel shows it: its name and state, what
// it waits in and, where this user may read it, its kernel stack.
std::string StateOf(const std::filesystem::path& folder) {
  std::string stat = ReadAll(folder / "stat");
  std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) {
    return folder.string() + ": gone\n";
  }
  std::string state = folder.string() + " " + stat.substr(open, close - open + 1) + " state " +
                      stat.substr(close + 2, 1) + ", waits in " + ReadAll(folder / "wchan") + "\n";
  std::string stack = ReadAll(folder / "stack");
  return stack.empty() ? state : state + stack;
}

// Every thread of a process.
std::string StatesOfProcess(pid_t process) {
  std::string states;
  std::error_code status;
  std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, status)) {
    states += StateOf(task.path());
  }
  return states;
}

// This process's main thread and every thread of each process it started that still runs.
std::string StatesOfTheTest() {
  std::string states = StateOf("/proc/self/task/" + std::to_string(getpid()));
  std::error_code status;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", status)) {
    std::istringstream children(ReadAll(task.path() / "children"));
    for (pid_t child = 0; children >> child;) {
      states += StatesOfProcess(child);
    }
  }
  return states;
}

// Waits for the child to end, at most seconds; whether it ended.
bool Reap(pid_t child, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (true) {
    pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    usleep(20'000);
  }
}

}  // namespace

VirtualDisplay::~VirtualDisplay() {
  if (connection_ != nullptr) {
    XCloseDisplay(connection_);
  }
  if (server_ > 0) {
    EndServer();
    unsetenv("DISPLAY");
  }
  if (watch_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(watchLock_);
      watchEnds_ = true;
    }
    watchWake_.notify_all();
    watch_.join();
  }
}

void VirtualDisplay::EndServer() {
  {
    std::lock_guard<std::mutex> lock(watchLock_);
    watchedServer_ = -1;
  }
  kill(server_, SIGTERM);
  if (!Reap(server_, ServerEndSeconds)) {
    std::fprintf(stderr, "Xvfb %s did not end within %d s of SIGTERM and is killed:\n%s",
                 name_.c_str(), ServerEndSeconds, StatesOfTheTest().c_str());
    kill(server_, SIGKILL);
    Reap(server_, ServerEndSeconds);
  }
  server_ = -1;
}

void VirtualDisplay::WatchForAHang() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HangSeconds);
  std::unique_lock<std::mutex> lock(watchLock_);
  if (watchWake_.wait_until(lock, deadline, [this] { return watchEnds_; })) {
    return;
  }
  std::fprintf(stderr,
               "The test has run for %d s, far longer than it should; what its processes do:\n%s"
               "The X server %s is killed, which ends a wait for its answer.\n",
               HangSeconds, StatesOfTheTest().c_str(), name_.c_str());
  std::fflush(stderr);
  if (watchedServer_ > 0) {
    kill(watchedServer_, SIGKILL);
  }
  // A test that hangs in anything else ends here, with what was printed above.
  if (!watchWake_.wait_for(lock, std::chrono::seconds(10), [this] { return watchEnds_; })) {
    std::fprintf(stderr, "The test still runs; it is ended.\n");
    std::_Exit(1);
  }
}

bool VirtualDisplay::Start(std::string& problem) {
  std::string server = FindProgram("Xvfb");
  if (server.empty()) {
    problem = "no Xvfb on PATH (scripts/setup.sh installs it)";
    return false;
  }
  if (FindProgram("xdotool").empty()) {
    problem = "no xdotool on PATH (scripts/setup.sh installs it)";
    return false;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    problem = "no pipe for the X server";
    return false;
  }
  std::string fd = std::to_string(ready[1]);
  server_ = fork();
  if (server_ == 0) {
    // The server goes with the test, even when the test dies first.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(ready[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(server.c_str(), server.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  {
    std::lock_guard<std::mutex> lock(watchLock_);
    watchedServer_ = server_;
  }
  if (!watch_.joinable()) {
    watch_ = std::thread([this] { WatchForAHang(); });
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd fds[1] = {{ready[0], POLLIN, 0}};
  while (number.find('\n') == std::string::npos && poll(fds, 1, ServerStartSeconds * 1000) > 0) {
    char buffer[16];
    ssize_t count = read(ready[0], buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    number.append(buffer, static_cast<std::size_t>(count));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    problem = "Xvfb did not start within " + std::to_string(ServerStartSeconds) + " seconds";
    return false;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  setenv("DISPLAY", name_.c_str(), 1);
  // The program must find this server and no other display, whatever the test was started in.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  XSetErrorHandler(NoteError);
  connection_ = XOpenDisplay(name_.c_str());
  if (connection_ == nullptr) {
    problem = "cannot connect to Xvfb on " + name_;
    return false;
  }
  return true;
}

std::optional<unsigned long> VirtualDisplay::WaitForWindow(const std::string& title,
                                                           int timeoutSeconds) const {
  ProcessResult search = RunProgram(
      {FindProgram("xdotool"), "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"},
      std::nullopt, timeoutSeconds);
  if (search.exitStatus != 0) {
    return std::nullopt;
  }
  std::istringstream lines(search.output);
  unsigned long window = 0;
  if (!(lines >> window)) {
    return std::nullopt;
  }
  return window;
}

bool VirtualDisplay::Focus(unsigned long window) const {
  ProcessResult focus =
      RunProgram({FindProgram("xdotool"), "windowfocus", "--sync", std::to_string(window)},
                 std::nullopt, ToolSeconds);
  return focus.exitStatus == 0;
}

bool VirtualDisplay::DestroyFromOutside(unsigned long window) const {
  ProcessResult closed = RunProgram(
      {FindProgram("xdotool"), "windowclose", std::to_string(window)}, std::nullopt, ToolSeconds);
  return closed.exitStatus == 0;
}

void VirtualDisplay::StopServer() {
  if (connection_ != nullptr) {
    XCloseDisplay(connection_);
    connection_ = nullptr;
  }
  if (server_ > 0) {
    {
      std::lock_guard<std::mutex> lock(watchLock_);
      watchedServer_ = -1;
    }
    kill(server_, SIGKILL);
    Reap(server_, ServerEndSeconds);
    server_ = -1;
  }
}

bool VirtualDisplay::Type(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {FindProgram("xdotool"), "key", "--delay", "20"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  ProcessResult typed = RunProgram(arguments, std::nullopt, ToolSeconds);
  return typed.exitStatus == 0 && typed.errors.empty();
}

std::optional<RgbPicture> VirtualDisplay::Capture(unsigned long window) const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection_, window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(connection_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return std::nullopt;
  }
  RgbPicture picture{attributes.width, attributes.height, {}};
  picture.rgb.reserve(static_cast<std::size_t>(picture.width) *
                      static_cast<std::size_t>(picture.height) * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      picture.rgb.push_back(Component(pixel, image->red_mask));
      picture.rgb.push_back(Component(pixel, image->green_mask));
      picture.rgb.push_back(Component(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

void VirtualDisplay::RequestClose(unsigned long window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection_, window, False, NoEventMask, &event);
  XFlush(connection_);
}

}  // namespace wander::testing
