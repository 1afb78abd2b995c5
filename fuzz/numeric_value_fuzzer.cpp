// Fuzzes NumericValue on any bytes; plain decimals are checked against a correctly rounded
// conversion of the same digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/errors.hpp"
#include "runtime/numbers.hpp"
#include "support/fuzz_machine.hpp"

namespace {

using wander::runtime::ErrorNumber;

bool IsDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

// Whether text is an optional "-", digits with at most one point, and an optional exponent "E"
// or "e" with an optional sign and one to four digits; at least one and at most 17 digits before
// the exponent. Such a text means to the game exactly what it means to the C library.
bool IsPlainDecimal(const std::string& text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') {
    ++at;
  }
  int digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      ++digits;
      continue;
    }
    if (text[at] == '.' && !point) {
      point = true;
      continue;
    }
    break;
  }
  if (digits == 0 || digits > 17) {
    return false;
  }
  if (at == text.size()) {
    return true;
  }
  if (text[at] != 'E' && text[at] != 'e') {
    return false;
  }
  ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  std::size_t exponentDigits = text.size() - at;
  if (exponentDigits == 0 || exponentDigits > 4) {
    return false;
  }
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at])) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<double> value;
  std::optional<ErrorNumber> failure;
  try {
    value = wander::runtime::NumericValue(text);
  } catch (const wander::runtime::RuntimeError& error) {
    failure = error.Number();
  }
  if (failure && *failure != ErrorNumber::Overflow && *failure != ErrorNumber::TypeMismatch) {
    wander::fuzzing::Fault("NumericValue failed with a number of its own table");
  }
  if (value && !std::isfinite(*value)) {
    wander::fuzzing::Fault("NumericValue gave a value that is not finite");
  }
  if (!IsPlainDecimal(text)) {
    return 0;
  }
  // The reference: the digits rounded once to the extended format, then to double precision.
  const double expected = static_cast<double>(std::strtold(text.c_str(), nullptr));
  if (std::isinf(expected)) {
    if (failure != ErrorNumber::Overflow) {
      wander::fuzzing::Fault("a decimal beyond double precision did not overflow");
    }
    return 0;
  }
  if (!value || *value != expected) {
    std::fprintf(stderr, "text %s: expected %.17g, got %.17g\n", text.c_str(), expected,
                 value.value_or(-1.0));
    wander::fuzzing::Fault("NumericValue differs from the correctly rounded value");
  }
  return 0;
}
