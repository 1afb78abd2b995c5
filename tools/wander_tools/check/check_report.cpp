// The diagnostics of a check: the sink, the texts of messages, and the reports as text and JSON.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "check_context.hpp"

namespace wander::tools {

namespace fs = std::filesystem;
using runtime::ErrorNumber;

// The said_ set keys on severity, shown path, line, item and message, so a repeat is dropped and
// gives nullopt. The failure is not in the key: of two entries that differ in nothing else, the
// first one stays. The result is an index, not a pointer, because a later push_back may move the
// entries.
std::optional<std::size_t> DiagnosticSink::Add(Severity severity, const std::string& file, int line,
                                               std::string message,
                                               std::optional<runtime::RuntimeError> failure,
                                               std::string item) {
  std::string shown = HostPath(file);
  // emplace copies the strings into the key, so shown, item and message are still whole when they
  // are moved into the diagnostic below.
  if (!said_.emplace(severity, shown, line, item, message).second) {
    return std::nullopt;
  }
  Diagnostic diagnostic;
  diagnostic.severity = severity;
  diagnostic.file = std::move(shown);
  diagnostic.line = line;
  diagnostic.item = std::move(item);
  diagnostic.message = std::move(message);
  diagnostic.failure = std::move(failure);
  result_.diagnostics.push_back(std::move(diagnostic));
  return result_.diagnostics.size() - 1;
}

// Walks the name part by part from the game folder and takes the spelling of the host entry that
// matches in any letter case: "portal.dat" becomes "PORTAL.DAT" if the host has it so. Parts with
// no match keep their given spelling. An empty name stays empty, which FormatText prints as
// "world".
std::string DiagnosticSink::HostPath(const std::string& name) const {
  std::string shown;
  fs::path folder = gameFolder_;
  bool onHost = true;
  std::size_t start = 0;
  // start may equal the size: after a trailing separator one last empty part is taken, so "maps\"
  // comes out as "maps/".
  while (start <= name.size() && !name.empty()) {
    std::size_t end = name.find_first_of("\\/", start);
    std::string part = name.substr(start, end == std::string::npos ? end : end - start);
    std::string spelled = part;
    std::error_code status;
    if (onHost && fs::is_directory(folder, status)) {
      // Cleared before the search and set again by a match alone: once a part is missing, folder
      // no longer follows the name, and later parts must not be looked up in it.
      onHost = false;
      // With the error code passed, a folder that cannot be opened gives an empty range instead of
      // throwing, and the part counts as unmatched.
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, status)) {
        std::string host = entry.path().filename().string();
        if (runtime::UpperCase(host) == runtime::UpperCase(part)) {
          spelled = host;
          folder = entry.path();
          onHost = true;
          break;
        }
      }
    }
    shown += (shown.empty() ? "" : "/") + spelled;
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return shown;
}

// Makes game text printable in one line of plain ASCII, in quotes: the byte 0x9C becomes \x9C, a
// carriage return \r.
std::string Shown(const runtime::Text& text) {
  constexpr std::size_t MaxShown = 40;
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The limit counts bytes of the text, not of the output, so escapes can make the result
    // longer. A text of exactly 40 bytes ends the loop first and gets no dots.
    if (i == MaxShown) {
      shown += "...";
      break;
    }
    // Where char is signed, a byte such as 0x82 would be negative and byte >> 4 would index before
    // the start of digits.
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte > 0x7E) {
      static const char* digits = "0123456789ABCDEF";
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0xF];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown + "\"";
}

// Gives a clause without capital or full stop, since callers put it after a colon inside a longer
// message.
std::string OpenHint(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::FileNotFound:
      return "there is no such file";
    case ErrorNumber::PathNotFound:
      return "a folder of its path is missing";
    case ErrorNumber::BadFileName:
      return "the name breaks the DOS name rules (at most eight characters before one dot, "
             "three after it, no spaces or any of \"+,:;<=>[]|)";
    case ErrorNumber::BadFileNameOrNumber:
      return "the name is empty";
    case ErrorNumber::PermissionDenied:
    case ErrorNumber::PathFileAccessError:
      return "the host refuses to let it be read";
    default:
      return "it cannot be opened";
  }
}

// These two errors have a meaning of their own while a picture is drawn; OpenHint would give both
// its default text. Other numbers are taken as a failure to open the file.
std::string DrawHint(const runtime::RuntimeError& failure) {
  switch (failure.Number()) {
    case ErrorNumber::IllegalFunctionCall:
      return "the picture does not lie wholly on the screen there, or has no width or height";
    case ErrorNumber::BadFileMode:
      return "the file is cut short: it holds fewer bytes than its header promises";
    default:
      return OpenHint(failure.Number());
  }
}

// std::to_string gives six decimals, so trailing zeros go first and then a bare point: 5 goes from
// "5.000000" through "5." to "5", and 2.5 stays "2.5". The point stops the trimming, so 10 does
// not shrink to 1.
std::string Position(runtime::Single row, runtime::Single col) {
  auto number = [](runtime::Single value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
      text.pop_back();
    }
    return text;
  };
  return "row " + number(row) + ", column " + number(col);
}

bool CheckResult::HasErrors() const {
  return Count(Severity::Error) > 0;
}

// Counts from the list at each call, so there is no separate tally to keep in step with Add.
int CheckResult::Count(Severity severity) const {
  return static_cast<int>(std::ranges::count_if(
      diagnostics, [&](const Diagnostic& d) { return d.severity == severity; }));
}

std::string FormatText(const CheckResult& result) {
  std::string text;
  for (const Diagnostic& d : result.diagnostics) {
    text += d.file.empty() ? std::string("world") : d.file;
    if (d.line > 0) {
      text += ":" + std::to_string(d.line);
    }
    text += d.severity == Severity::Error ? ": error: " : ": warning: ";
    if (!d.item.empty()) {
      text += d.item + ": ";
    }
    text += d.message;
    if (d.failure) {
      text += " [" + Describe(*d.failure) + "]";
    }
    text += "\n";
  }
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // The totals come even when nothing is wrong, as in "3 maps, 12 tiles, 1 portal: no problems".
  // With two errors alone the end reads "2 errors, 0 warnings".
  text += count(result.maps, "map", "maps") + ", " + count(result.tiles, "tile", "tiles") + ", " +
          count(result.portals, "portal", "portals") + ": ";
  int errors = result.Count(Severity::Error);
  int warnings = result.Count(Severity::Warning);
  if (errors + warnings == 0) {
    return text + "no problems\n";
  }
  return text + count(errors, "error", "errors") + ", " + count(warnings, "warning", "warnings") +
         "\n";
}

// Absent details are left out as keys rather than written as null: line, item and error may be
// missing from an entry. Unlike in FormatText, an empty file name stays an empty string.
std::string FormatJson(const CheckResult& result) {
  nlohmann::json list = nlohmann::json::array();
  for (const Diagnostic& d : result.diagnostics) {
    nlohmann::json entry;
    entry["severity"] = d.severity == Severity::Error ? "error" : "warning";
    entry["file"] = d.file;
    if (d.line > 0) {
      entry["line"] = d.line;
    }
    if (!d.item.empty()) {
      entry["item"] = d.item;
    }
    entry["message"] = d.message;
    if (d.failure) {
      // The inner braces become a JSON object because each pair starts with a string.
      entry["error"] = {{"number", static_cast<int>(d.failure->Number())},
                        {"message", std::string(runtime::ErrorMessage(d.failure->Number()))},
                        {"report", ReportLine(*d.failure)}};
    }
    list.push_back(std::move(entry));
  }
  nlohmann::json report = {{"errors", result.Count(Severity::Error)},
                           {"warnings", result.Count(Severity::Warning)},
                           {"maps", result.maps},
                           {"tiles", result.tiles},
                           {"portals", result.portals},
                           {"diagnostics", std::move(list)}};
  // Indents by two spaces and adds no final newline. dump throws on a string that is not valid
  // UTF-8, so raw game bytes need escaping, as Shown does, before they enter a message.
  return report.dump(2);
}

}  // namespace wander::tools
