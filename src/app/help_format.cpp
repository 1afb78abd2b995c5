// The look of --help.
#include "app/help_format.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <sstream>

namespace wander::app {

namespace {

constexpr std::size_t NameColumn = 30;
constexpr std::size_t LineWidth = 100;

// The words of text in lines of at most width characters, joined by line breaks.
std::string Wrapped(const std::string& text, std::size_t width) {
  std::istringstream words(text);
  std::string word;
  std::string result;
  std::size_t lineLength = 0;
  while (words >> word) {
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      result += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      result += ' ';
      ++lineLength;
    }
    result += word;
    lineLength += word.size();
  }
  return result;
}

class HelpFormat : public CLI::Formatter {
 public:
  HelpFormat() { column_width(NameColumn); }
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
};

std::string HelpFormat::make_option_opts(const CLI::Option* option) const {
  if (option->get_type_name().empty() || option->get_expected_min() == 0) {
    return "";
  }
  // Only the name of the value: the checks speak in the description.
  std::string name = option->get_type_name();
  return " " + name.substr(0, name.find(':'));
}

std::string HelpFormat::make_option_desc(const CLI::Option* option) const {
  return Wrapped(option->get_description(), LineWidth - NameColumn);
}

}  // namespace

void UseHelpFormat(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormat>());
}

}  // namespace wander::app
