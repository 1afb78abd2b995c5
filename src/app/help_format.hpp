// The look of --help: each option with its value's name and its words wrapped to the terminal.
#pragma once

#include <CLI/CLI.hpp>

namespace wander::app {

// Lists an option as its names and the name of its value, without the parser's own notes
// (excluded options, defaults, "REQUIRED"), its description wrapped within about 100 columns.
class HelpFormat : public CLI::Formatter {
 public:
  HelpFormat();
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
};

}  // namespace wander::app
