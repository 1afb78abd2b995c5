// The settings file read: a bounded regular file, parsed line by line in one pass.
#include "app/settings_file.hpp"

#include "app/common/bounded_read.hpp"
#include "app/text_lines.hpp"

namespace wander::app {

namespace {

// Turns settings text into Setting records in the order of their lines, or into the first problem
// met. ParseSettings splits a line at its first = and hands the rest to a new ValueReader, whose
// position at_ only moves forward: each helper leaves it just past what it took, and the next goes
// on from there. The reader's problems are bare words, and ParseSettings puts the file and line
// before them. ReadSettingsFile sets the bounded read in front of this.
constexpr std::string_view Blanks = " \t";

// The result is a view into the same characters, so it lives only as long as they do. For " a b "
// start is 1 and end is 3, which gives the three characters "a b"; blanks inside stay.
std::string_view Trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(Blanks);
  if (start == std::string_view::npos) {
    return {};
  }
  std::size_t end = text.find_last_not_of(Blanks);
  return text.substr(start, end - start + 1);
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Reads the values of a line, after its "=": one value, or the items of a list. Each value is
// a word (up to a remark, or in a list a comma or a ]) or a quoted text. Leaves a problem in words
// (without the file and line) in problem.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text) : text_(text) {}

  // The name must be set before this call, as the problems quote it. On failure the setting may
  // already hold some values, so the caller has to drop it.
  bool Read(Setting& setting, std::string& problem) {
    SkipBlanks();
    if (AtEnd()) {
      problem = "no value for " + setting.name;
      return false;
    }
    if (text_[at_] == '[') {
      ++at_;
      setting.isList = true;
      return ReadList(setting, problem) && AtRemarkOrEnd(problem);
    }
    std::string value;
    if (!ReadValue(value, false, problem)) {
      return false;
    }
    setting.values.push_back(std::move(value));
    return AtRemarkOrEnd(problem);
  }

 private:
  bool ReadList(Setting& setting, std::string& problem) {
    SkipBlanks();
    // Only here may a list have no items: "[]" gives a list without values, while "[a,]" goes back
    // to ReadValue after the comma and is refused as an empty item.
    if (!AtEnd() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      std::string value;
      if (!ReadValue(value, true, problem)) {
        return false;
      }
      setting.values.push_back(std::move(value));
      SkipBlanks();
      if (AtEnd()) {
        problem = "the list of " + setting.name + " has no closing ]";
        return false;
      }
      // The separator is taken along with the look at it, so after a ] the position is already
      // right for AtRemarkOrEnd.
      char next = text_[at_++];
      if (next == ']') {
        return true;
      }
      if (next != ',') {
        problem = "the items of the list of " + setting.name + " are separated by commas";
        return false;
      }
      SkipBlanks();
    }
  }

  bool ReadValue(std::string& value, bool inList, std::string& problem) {
    SkipBlanks();
    if (AtEnd()) {
      problem = inList ? "the list has no closing ]" : "no value";
      return false;
    }
    char first = text_[at_];
    if (first == '"' || first == '\'') {
      // There are no escapes: the text ends at the next quote of the same kind, and the other
      // kind, #, commas and ] are plain characters inside it. An empty quoted text is a valid
      // value, unlike an empty word.
      std::size_t close = text_.find(first, at_ + 1);
      if (close == std::string_view::npos) {
        problem = std::string("the text ") + first + "... has no closing " + first;
        return false;
      }
      value = std::string(text_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
      return true;
    }
    std::size_t start = at_;
    // A word may hold blanks, and a # ends it even with no blank before: "a b#c" gives "a b".
    // Outside a list a comma or ] belongs to the word, so "a, b" is one value.
    while (!AtEnd() && text_[at_] != '#' && !(inList && (text_[at_] == ',' || text_[at_] == ']'))) {
      ++at_;
    }
    value = std::string(Trimmed(text_.substr(start, at_ - start)));
    if (value.empty()) {
      problem = inList ? "an empty item in a list" : "no value";
      return false;
    }
    return true;
  }

  bool AtRemarkOrEnd(std::string& problem) {
    SkipBlanks();
    if (AtEnd() || text_[at_] == '#') {
      return true;
    }
    problem = "more after the value: \"" + std::string(text_.substr(at_)) + "\"";
    return false;
  }

  void SkipBlanks() {
    while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool AtEnd() const { return at_ >= text_.size(); }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

platform::Result<std::vector<Setting>> ParseSettings(std::string_view text,
                                                     const std::filesystem::path& file) {
  std::vector<Setting> settings;
  int number = 0;
  for (std::string_view line : LinesOf(text)) {
    ++number;
    std::string_view content = Trimmed(line);
    auto refuse = [&](const std::string& what) {
      return platform::Problem{file.string() + ":" + std::to_string(number) + ": " + what};
    };
    // A ; opens a remark only here, at the start of a line; after a word it is part of the value.
    if (content.empty() || content[0] == '#' || content[0] == ';') {
      continue;
    }
    if (content[0] == '[') {
      return refuse("sections such as " + std::string(content) +
                    " are not used: every setting stands on a line of its own, name = value");
    }
    // Later equals signs stay in the value: "a = b=c" sets a to "b=c".
    std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      return refuse("\"" + std::string(content) + "\" is no setting (name = value)");
    }
    Setting setting;
    setting.line = number;
    setting.name = std::string(Trimmed(content.substr(0, equals)));
    bool nameOk = !setting.name.empty();
    for (char c : setting.name) {
      nameOk = nameOk && IsNameCharacter(c);
    }
    if (!nameOk) {
      return refuse("\"" + setting.name + "\" is no setting's name (names such as scale, bind)");
    }
    std::string problem;
    if (!ValueReader(content.substr(equals + 1)).Read(setting, problem)) {
      return refuse(problem);
    }
    // Names are not compared, so a repeated name gives two entries, in the order of their lines.
    settings.push_back(std::move(setting));
  }
  return settings;
}

platform::Result<std::optional<std::string>> ReadSettingsBytes(const std::filesystem::path& file) {
  return ReadBoundedFile(file, MaxSettingsBytes, "the settings file");
}

platform::Result<std::vector<Setting>> ReadSettingsFile(const std::filesystem::path& file,
                                                        bool required) {
  auto bytes = ReadSettingsBytes(file);
  if (!bytes) {
    return platform::Problem{bytes.error()};
  }
  // The outer result has already passed, so an empty inner optional means the file does not exist.
  // A file that exists but is empty gives no settings even when required.
  if (!*bytes) {
    if (required) {
      return platform::Problem{"--config: " + file.string() + ": no such file"};
    }
    return std::vector<Setting>{};
  }
  return ParseSettings(**bytes, file);
}

}  // namespace wander::app
