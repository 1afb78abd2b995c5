// Fuzzes ReadNumber with AtEndOfFile over any file bytes.
#include <cmath>

#include "support/channel_reads.hpp"

// Reads the bytes after the seed byte as numbers, once whole and once in pieces, and compares both
// runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::runtime::ErrorNumber;
  wander::fuzzing::FuzzReader(
      data, size,
      [](wander::runtime::InputChannels& channels) -> wander::fuzzing::ReadOutcome {
        wander::runtime::Single number = channels.ReadNumber(1);
        // A NaN is unequal even to itself, so past this check it would be reported as a difference
        // between the two runs.
        if (!std::isfinite(number)) {
          wander::fuzzing::Fault("ReadNumber gave a number that is not finite");
        }
        return number;
      },
      [](ErrorNumber number) {
        return number == ErrorNumber::InputPastEndOfFile ||
               number == ErrorNumber::IllegalFunctionCall || number == ErrorNumber::Overflow ||
               number == ErrorNumber::TypeMismatch;
      });
  return 0;
}
