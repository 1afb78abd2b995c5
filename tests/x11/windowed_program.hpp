// The program started in a window, as from a desktop: nothing typed on its standard input.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wander::testing {

// The program running in the background: standard input and output are /dev/null, which counts
// as the console (so a failure waits at its prompt), and standard error goes to a file.
class WindowedProgram {
 public:
  // Starts arguments[0] with the arguments, in folder (where its screenshots go). Standard input
  // is /dev/null; so is standard output, unless outputToFile, which sends it to a file of folder
  // (Output), as a desktop session that logs its programs' output does.
  WindowedProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  bool outputToFile = false);
  // Kills the program if it still runs.
  ~WindowedProgram();
  WindowedProgram(const WindowedProgram&) = delete;
  WindowedProgram& operator=(const WindowedProgram&) = delete;

  // The exit status once the program has ended, waiting at most timeoutSeconds; -1 when it did
  // not exit normally; nullopt while it still runs.
  std::optional<int> WaitForExit(double timeoutSeconds);

  // What the program wrote on standard error so far.
  std::string Errors() const;
  // What it wrote on standard output, when that went to a file.
  std::string Output() const;

  // The process id, for reading what the process costs.
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path errorsFile_;
  std::filesystem::path outputFile_;
};

}  // namespace wander::testing
