// Fuzzes ReadField with AtEndOfFile over any file bytes.
#include "support/channel_reads.hpp"

// The first byte seeds the trickling source and the rest is the file, whose fields must come out
// equal from whole and pieced delivery.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::runtime::ErrorNumber;
  wander::fuzzing::FuzzReader(
      data, size,
      [](wander::runtime::InputChannels& channels) -> wander::fuzzing::ReadOutcome {
        wander::runtime::Text field = channels.ReadField(1);
        if (field.find('\0') != wander::runtime::Text::npos) {
          wander::fuzzing::Fault("a field holds a NUL byte");
        }
        return field;
      },
      [](ErrorNumber number) {
        // Only the last outcome is judged here, since a failure ends the reading.
        return number == ErrorNumber::InputPastEndOfFile ||
               number == ErrorNumber::IllegalFunctionCall;
      });
  return 0;
}
