// The host's standard streams and clock.
#include "platform/host/host_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/host_drive.hpp"

namespace wander::platform {

bool DescriptorIsConsole(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    return true;
  }
  return !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode);
}

void HostStandardOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;  // A closed or full output loses the text; the game goes on as DOS would.
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void ReportProblem(std::string_view program, std::string_view message) {
  std::string line;
  line.append(program).append(": ").append(message).append("\n");
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t count = write(STDERR_FILENO, rest.data(), rest.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(count));
  }
}

bool HostStandardOutput::IsConsole() {
  return DescriptorIsConsole(STDOUT_FILENO);
}

bool HostStandardInput::IsConsole() {
  return DescriptorIsConsole(STDIN_FILENO);
}

namespace {

// Written to by the signal handler, so that a wait on standard input wakes; -1 until asked for.
int endPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t written = write(endPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void EndInputOnTerminationSignals() {
  if (endPipe[0] >= 0 || pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    sigaction(signal, &action, nullptr);
  }
}

std::optional<std::uint8_t> HostStandardInput::Read() {
  std::uint8_t byte = 0;
  for (;;) {
    if (endPipe[0] >= 0) {
      // Waits for a byte or for the request to end, whichever comes first; the request's byte
      // is never taken out of the pipe, so every later read ends at once too.
      pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {endPipe[0], POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) {
          continue;  // the signal's byte is seen by the next wait
        }
        return std::nullopt;
      }
      if ((waits[1].revents & POLLIN) != 0) {
        return std::nullopt;
      }
    }
    ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) {
      return byte;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    return std::nullopt;
  }
}

TimeOfDay HostClock::Now() {
  if (fixed_) {
    return *fixed_;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace wander::platform
