// Fuzzes DOS name resolution on any name: the resolved path keeps the shape of a DOS path, and
// resolving its own written form again gives the same path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/dos_names.hpp"
#include "support/fuzz_machine.hpp"

namespace {

using wander::runtime::DosPath;
using wander::runtime::ErrorNumber;
using wander::runtime::LastComponent;

bool IsForbidden(char byte) {
  return static_cast<unsigned char>(byte) < 0x20 ||
         std::string_view("\"+,:;<=>[]|\\/").find(byte) != std::string_view::npos;
}

// An upper-case 8.3 component: one to eight bytes, optionally a dot and one to three bytes, no
// lower-case letter and no byte the rules forbid.
bool IsDosComponent(const std::string& component, bool wildcardsAllowed) {
  std::size_t dot = component.find('.');
  std::size_t baseLength = dot == std::string::npos ? component.size() : dot;
  if (baseLength == 0 || baseLength > 8) {
    return false;
  }
  if (dot != std::string::npos &&
      (component.size() - dot - 1 == 0 || component.size() - dot - 1 > 3 ||
       component.find('.', dot + 1) != std::string::npos)) {
    return false;
  }
  for (char byte : component) {
    if (IsForbidden(byte) || (byte >= 'a' && byte <= 'z')) {
      return false;
    }
    if (!wildcardsAllowed && (byte == '*' || byte == '?')) {
      return false;
    }
  }
  return true;
}

// The last non-empty component of a name as written, after any drive.
std::string_view LastWritten(std::string_view name) {
  while (!name.empty() && (name.back() == '\\' || name.back() == '/')) {
    name.remove_suffix(1);
  }
  std::size_t separator = name.find_last_of("\\/");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// The current folders a name may be resolved against.
DosPath CurrentFolder(std::uint8_t choice) {
  switch (choice % 3) {
    case 0:
      return DosPath{'C', {}};
    case 1:
      return DosPath{'C', {"GD", "WANDER"}};
    default:
      // A folder so deep that little room is left for a name.
      return DosPath{'C',
                     {"AAAAAAAA.AAA", "BBBBBBBB.BBB", "CCCCCCCC.CCC", "DDDDDDDD.DDD",
                      "EEEEEEEE.EEE", "FFFFFFFF.FFF", "GGGGGGGG.GGG", "HHHHHHHH.HHH", "IIIIIIII"}};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const DosPath current = CurrentFolder(data[0]);
  const LastComponent last =
      (data[0] & 0x80) != 0 ? LastComponent::Wildcards : LastComponent::Plain;
  const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);

  wander::runtime::DosNameOutcome outcome = wander::runtime::ParseDosName(name, current, last);
  if (last == LastComponent::Plain) {
    // ResolveDosName fails exactly when the name does not resolve, with the same number.
    try {
      DosPath resolved = wander::runtime::ResolveDosName(name, current);
      if (!outcome.path || resolved != *outcome.path) {
        wander::fuzzing::Fault("ResolveDosName and ParseDosName disagree");
      }
    } catch (const wander::runtime::RuntimeError& error) {
      if (outcome.path || error.Number() != outcome.failure) {
        wander::fuzzing::Fault("ResolveDosName and ParseDosName disagree on the failure");
      }
    }
  }
  if (!outcome.path) {
    if (outcome.failure != ErrorNumber::BadFileName &&
        outcome.failure != ErrorNumber::BadFileNameOrNumber) {
      wander::fuzzing::Fault("a name failed with a number the rules do not give");
    }
    if ((outcome.failure == ErrorNumber::BadFileNameOrNumber) != name.empty()) {
      wander::fuzzing::Fault("only the empty name fails with Bad file name or number");
    }
    return 0;
  }
  const DosPath& path = *outcome.path;
  // The wildcard rule looks at the last component as written; a "." or ".." written after it
  // leaves a component that held wildcards last.
  const bool wildcardsLast =
      last == LastComponent::Wildcards || LastWritten(name) == "." || LastWritten(name) == "..";
  if (path.drive < 'A' || path.drive > 'Z') {
    wander::fuzzing::Fault("the drive is not an upper-case letter");
  }
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    bool isLast = i + 1 == path.components.size();
    if (!IsDosComponent(path.components[i], !isLast || wildcardsLast)) {
      wander::fuzzing::Fault("a resolved component is not an upper-case 8.3 name");
    }
  }
  const std::string written = path.ToString();
  if (written.size() > wander::runtime::MaxResolvedNameLength) {
    wander::fuzzing::Fault("a resolved name is longer than 129 characters");
  }
  wander::runtime::DosNameOutcome again = wander::runtime::ParseDosName(
      written, DosPath{'C', {"ELSE"}}, wildcardsLast ? LastComponent::Wildcards : last);
  if (!again.path || *again.path != path) {
    wander::fuzzing::Fault("the written form of a resolved name resolves to another path");
  }
  return 0;
}
