// Runs the built program with redirected streams or on a pseudo-terminal.
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace wander::testing {

namespace {

// The programs the tests start read no settings of the person running the tests and save no
// screenshot among their pictures: their settings and pictures folders are the build's own,
// and empty. A test that needs other ones sets the variables itself after this.
const bool settingsOfTheBuild = [] {
  // The last argument 1 replaces a value already in the environment. The lambda runs while the
  // globals are initialized, and programs started later inherit the variables through fork and
  // execv.
  setenv("XDG_CONFIG_HOME", WANDER_BUILD_DIR "/tests/no-settings", 1);
  setenv("XDG_PICTURES_DIR", WANDER_BUILD_DIR "/tests/no-pictures", 1);
  return true;
}();

// The pointers lead into the strings of arguments, so that vector must outlive the result. The
// closing null pointer is how execv finds the end of the list.
std::vector<char*> Argv(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// The monotonic clock keeps deadlines right when the system time is changed. 5 s and 250,000,000
// ns give 5.25.
double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Blocks until the process has ended and starts over when a signal interrupts the wait. A process
// killed by a signal, as after a timeout, gives -1.
int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads what is ready on a descriptor into text; false at its end.
bool Drain(int descriptor, std::string& text) {
  // Makes a single read, so it does not block once poll has reported the descriptor ready; longer
  // output takes several rounds. End of file and a read error both give false.
  char buffer[4096];
  ssize_t count = read(descriptor, buffer, sizeof buffer);
  if (count <= 0) {
    return false;
  }
  text.append(buffer, static_cast<std::size_t>(count));
  return true;
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         std::optional<std::string> input, int timeoutSeconds) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  std::vector<char*> argv = Argv(arguments);
  pid_t pid = fork();
  // The child puts its pipe ends, or /dev/null, in place of the standard streams before it becomes
  // the program.
  if (pid == 0) {
    if (input) {
      dup2(inPipe[0], STDIN_FILENO);
    } else {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
    }
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // The originals must go after dup2: a child still holding inPipe[1] would never see the end of
    // its own standard input.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      close(fd);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process; 127 is the shell's status for a command not found.
    _exit(127);
  }
  // While the parent held the write ends of the output pipes, its reads would never reach end of
  // file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (input) {
    // A program that ends without reading its input would otherwise take the test process down
    // with SIGPIPE. The setting stays for the rest of the process.
    signal(SIGPIPE, SIG_IGN);
    ssize_t ignored = write(inPipe[1], input->data(), input->size());
    (void)ignored;
  }
  close(inPipe[1]);

  ProcessResult result;
  bool outOpen = true, errOpen = true;
  double deadline = Now() + timeoutSeconds;
  // Both streams are read in turn, so a child that fills one pipe is not stuck while the other is
  // awaited. The 200 ms limit on poll keeps the deadline in view when nothing arrives.
  while ((outOpen || errOpen) && Now() < deadline) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    poll(fds, 2, 200);
    // A closed pipe with nothing left may report only POLLHUP; Drain must still run to meet the
    // end and clear the flag.
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
      outOpen = Drain(outPipe[0], result.output);
    }
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      errOpen = Drain(errPipe[0], result.errors);
    }
  }
  if (outOpen || errOpen) {
    kill(pid, SIGKILL);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  result.exitStatus = Wait(pid);
  return result;
}

ProcessResult RunOnTerminal(const std::vector<std::string>& arguments, const std::string& waitFor,
                            const std::string& typed, int timeoutSeconds) {
  std::vector<char*> argv = Argv(arguments);
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProcessResult result;
  bool typedYet = false;
  double deadline = Now() + timeoutSeconds;
  while (Now() < deadline) {
    // The flag lets typed go out once, although waitFor stays in the collected output for later
    // rounds.
    if (!typedYet && result.output.find(waitFor) != std::string::npos) {
      // Give the program a moment to discard what was typed before the prompt.
      usleep(300'000);
      ssize_t ignored = write(terminal, typed.data(), typed.size());
      (void)ignored;
      typedYet = true;
    }
    pollfd fds[1] = {{terminal, POLLIN, 0}};
    poll(fds, 1, 200);
    // On Linux, reading a terminal whose other side has closed fails with an error instead of
    // giving end of file; Drain returns false for both, which ends the loop.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Drain(terminal, result.output)) {
      break;
    }
  }
  if (Now() >= deadline) {
    kill(pid, SIGKILL);
  }
  close(terminal);
  result.exitStatus = Wait(pid);
  return result;
}

// Finds the name as a prefix: "libz.so" also matches "file=libz.so.1".
bool MapsLibrary(const ProcessResult& run, const std::string& library) {
  return run.errors.find("file=" + library) != std::string::npos;
}

// copy_file throws when the target exists, so one folder takes one copy of a program.
std::filesystem::path CopyProgramAlone(const std::filesystem::path& folder,
                                       const std::filesystem::path& program) {
  std::filesystem::path copy = folder / "bin" / program.filename();
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(program, copy);
  return copy;
}

}  // namespace wander::testing
