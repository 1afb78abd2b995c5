// Drive C as the game sees it: its current folder, and opening files by DOS names.
#include "runtime/dos_drive.hpp"

namespace wander::runtime {

namespace {

// Turns the reason a drive gave no source into the game's error number; AccessDenied becomes
// PathFileAccessError, while SharingViolation becomes PermissionDenied.
ErrorNumber RefusalError(platform::OpenRefusal refusal) {
  switch (refusal) {
    case platform::OpenRefusal::PathNotFound:
      return ErrorNumber::PathNotFound;
    case platform::OpenRefusal::AccessDenied:
      return ErrorNumber::PathFileAccessError;
    case platform::OpenRefusal::SharingViolation:
      return ErrorNumber::PermissionDenied;
    // None reaches this switch only when the source is null without a stated reason, and then
    // counts as a missing file.
    case platform::OpenRefusal::None:
    case platform::OpenRefusal::FileNotFound:
      break;
  }
  return ErrorNumber::FileNotFound;
}

}  // namespace

std::unique_ptr<platform::ByteSource> DosDrive::OpenForReading(const Text& name,
                                                               Operation operation) {
  return OpenPath(Resolve(name, operation), operation);
}

DosPath DosDrive::Resolve(const Text& name, Operation operation) {
  DosNameOutcome outcome = ParseDosName(name, currentFolder_);
  if (!outcome.path) {
    // Noted before RaiseError leaves the function; fileInQuestion_ still holds the earlier file.
    refusedName_ = name;
    RaiseError(outcome.failure, operation);
  }
  refusedName_.reset();
  return std::move(*outcome.path);
}

std::unique_ptr<platform::ByteSource> DosDrive::OpenPath(DosPath path, Operation operation) {
  // Noted before the checks, so a path that fails to open is still reported; path is moved from
  // here on.
  fileInQuestion_ = std::make_shared<const DosPath>(std::move(path));
  // files_ gets only the components, so without this check D:\X would open as C:\X.
  if (fileInQuestion_->drive != currentFolder_.drive) {
    RaiseError(ErrorNumber::PathNotFound, operation);
  }
  platform::OpenOutcome outcome = files_.OpenForReading(fileInQuestion_->components);
  if (outcome.source == nullptr) {
    RaiseError(RefusalError(outcome.refusal), operation);
  }
  return std::move(outcome.source);
}

}  // namespace wander::runtime
