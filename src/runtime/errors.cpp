// The table of error messages and the raising of failures.
#include "runtime/errors.hpp"

namespace wander::runtime {

namespace {

// Kept per thread: a RoutineScope on one thread leaves the others unaffected, and a new thread
// starts at None.
thread_local Routine currentRoutine = Routine::None;

}  // namespace

std::string_view ErrorMessage(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::IllegalFunctionCall:
      return "Illegal function call";
    case ErrorNumber::Overflow:
      return "Overflow";
    case ErrorNumber::OutOfMemory:
      return "Out of memory";
    case ErrorNumber::TypeMismatch:
      return "Type mismatch";
    case ErrorNumber::BadFileNameOrNumber:
      return "Bad file name or number";
    case ErrorNumber::FileNotFound:
      return "File not found";
    case ErrorNumber::BadFileMode:
      return "Bad file mode";
    case ErrorNumber::FileAlreadyOpen:
      return "File already open";
    case ErrorNumber::InputPastEndOfFile:
      return "Input past end of file";
    case ErrorNumber::BadFileName:
      return "Bad file name";
    case ErrorNumber::PermissionDenied:
      return "Permission denied";
    case ErrorNumber::PathFileAccessError:
      return "Path/File access error";
    case ErrorNumber::PathNotFound:
      return "Path not found";
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  return "Unprintable error";
}

const char* RuntimeError::what() const noexcept {
  // Passing data() as a C string works because every message is a string literal, null-terminated
  // and never freed.
  return ErrorMessage(number_).data();
}

void RaiseError(ErrorNumber number, Operation operation) {
  // The routine is copied into the exception here, because unwinding then runs the RoutineScope
  // destructors and changes currentRoutine before an outer handler runs.
  throw RuntimeError(number, currentRoutine, operation);
}

RoutineScope::RoutineScope(Routine routine) : outer_(currentRoutine) {
  currentRoutine = routine;
}

RoutineScope::~RoutineScope() {
  // With LoadMap nested in GameMain, this puts GameMain back, on normal exit and on unwinding
  // alike.
  currentRoutine = outer_;
}

Routine CurrentRoutine() {
  return currentRoutine;
}

}  // namespace wander::runtime
