// The program started in a window in the background, and its end.
#include "x11/windowed_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace wander::testing {

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WANDER_TESTS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(WANDER_TESTS_UNDER_ASAN)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// The environment of the program: this process's own, except that under the address sanitizer
// the program is checked for memory errors here but not for leaks at its end: the desktop's
// OpenGL driver leaks, and unloads itself before the check, so its leaks cannot be told from the
// program's by their stacks. The window backend's own leaks are checked by its tests in-process
// on the window library's dummy video driver.
std::vector<std::string> ProgramEnvironment() {
  std::vector<std::string> environment;
  bool sanitizerOptions = false;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string entry = *variable;
    if (UnderAddressSanitizer && entry.starts_with("ASAN_OPTIONS=")) {
      entry += entry.size() > 13 ? ":detect_leaks=0" : "detect_leaks=0";
      sanitizerOptions = true;
    }
    environment.push_back(entry);
  }
  if (UnderAddressSanitizer && !sanitizerOptions) {
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  }
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& string : strings) {
    pointers.push_back(string.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

WindowedProgram::WindowedProgram(const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder, bool outputToFile)
    : errorsFile_(folder / "stderr.txt"), outputFile_(outputToFile ? folder / "stdout.txt" : "") {
  // Everything the child needs is made before the fork: the child only calls what is safe in a
  // copy of a process with other threads.
  std::vector<std::string> argumentCopies = arguments;
  std::vector<char*> argv = Pointers(argumentCopies);
  std::vector<std::string> environment = ProgramEnvironment();
  std::vector<char*> envp = Pointers(environment);
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    int null = open("/dev/null", O_RDWR);
    int errors = open(errorsFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int output =
        outputFile_.empty() ? null : open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

WindowedProgram::~WindowedProgram() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::optional<int> WindowedProgram::WaitForExit(double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (!status_ && pid_ > 0) {
    int status = 0;
    pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string WindowedProgram::Errors() const {
  std::ifstream file(errorsFile_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string WindowedProgram::Output() const {
  std::ifstream file(outputFile_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace wander::testing
