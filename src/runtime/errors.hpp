// The game's failures: the table of error numbers, and the one exception that carries them.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace wander::runtime {

// Every failure the game can report, by its number.
enum class ErrorNumber : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  TypeMismatch = 13,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  PermissionDenied = 70,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// The message of an error number, exactly as the report writes it.
std::string_view ErrorMessage(ErrorNumber number);

// The routine of the game within which an operation failed: the segment of the report's address.
enum class Routine : std::uint16_t {
  None = 0x0000,
  GameMain = 0x0110,
  MovementStep = 0x0120,
  Lighting = 0x0130,
  LoadTileCatalogue = 0x0210,
  LoadMap = 0x0220,
  LoadPortals = 0x0230,
  CheckPortals = 0x0240,
  SetGraphicsMode = 0x0310,
  DrawGraphic = 0x0320,
  LoadPalette = 0x0330,
};

// The operation that failed: the offset of the report's address.
enum class Operation : std::uint16_t {
  // Texts and numbers.
  NumericValue = 0x0001,
  RoundToInteger = 0x0002,
  StoreNumber = 0x0003,
  Concat = 0x0004,
  RightPart = 0x0005,
  MiddlePart = 0x0006,
  CharFromCode = 0x0007,
  // Text files.
  OpenForInput = 0x0010,
  ReadField = 0x0011,
  ReadNumber = 0x0012,
  ReadLine = 0x0013,
  AtEndOfFile = 0x0014,
  // Keyboard and shell.
  PollKey = 0x0020,
  RunShellCommand = 0x0021,
  // Screen and pictures.
  SetGraphicsMode = 0x0030,
  SetPaletteAttribute = 0x0031,
  PutImage = 0x0032,
  LoadMemoryImage = 0x0033,
  MakePictureBuffer = 0x0034,
};

// A failure on its way to the report. Thrown only by RaiseError; caught once, at the top.
class RuntimeError : public std::exception {
 public:
  RuntimeError(ErrorNumber number, Routine routine, Operation operation)
      : number_(number), routine_(routine), operation_(operation) {}

  ErrorNumber Number() const { return number_; }
  Routine FailingRoutine() const { return routine_; }
  Operation FailingOperation() const { return operation_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
  Routine routine_;
  Operation operation_;
};

// Ends the current operation with a failure; the routine is the innermost RoutineScope.
[[noreturn]] void RaiseError(ErrorNumber number, Operation operation);

// Marks the game routine that is running, for the address of a failure raised inside it.
// Scopes nest; the innermost one names the routine.
class RoutineScope {
 public:
  explicit RoutineScope(Routine routine);
  ~RoutineScope();
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;

 private:
  Routine outer_;
};

// The routine of the innermost live RoutineScope, or Routine::None.
Routine CurrentRoutine();

}  // namespace wander::runtime
