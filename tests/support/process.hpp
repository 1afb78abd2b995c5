// Runs the built program as a user would: with standard input and output redirected, or with both
// ends a pseudo-terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wander::testing {

struct ProcessResult {
  int exitStatus = -1;  // the exit status, or -1 when the process did not exit normally
  std::string output;   // standard output (the terminal's output for a pseudo-terminal)
  std::string errors;   // standard error
};

// Runs the program with the arguments. Standard input is the given bytes through a pipe, or
// /dev/null (which counts as the console) when none are given; output goes to pipes. The
// process is killed after timeoutSeconds.
ProcessResult RunProgram(const std::vector<std::string>& arguments,
                         std::optional<std::string> input = std::nullopt, int timeoutSeconds = 60);

// Runs the program on a pseudo-terminal: standard input, output and error are the terminal.
// Once the output holds waitFor, the bytes of typed are typed.
ProcessResult RunOnTerminal(const std::vector<std::string>& arguments, const std::string& waitFor,
                            const std::string& typed, int timeoutSeconds = 60);

// Whether the dynamic loader's trace of a run (LD_DEBUG=files, on standard error) shows the
// library mapped.
bool MapsLibrary(const ProcessResult& run, const std::string& library);

// A copy of the program alone in folder/bin, so that nothing the build put beside it is found
// beside the copy.
std::filesystem::path CopyProgramAlone(const std::filesystem::path& folder,
                                       const std::filesystem::path& program);

}  // namespace wander::testing
