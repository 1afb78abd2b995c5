// Numbers: single precision in variables, extended precision in arithmetic, and the conversion
// of texts to numbers and of numbers to integers.
#pragma once

#include <cstdint>

#include "runtime/extended.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

// A number as the game keeps it in a variable.
using Single = float;
// A number in the middle of arithmetic is an Extended: the 64-bit-significand format, the same
// on every host.

// The number at the start of a text, by the game's rules: blanks inside decimal numbers, &H and
// &O prefixes, type marks, 18 significant digits, a 255-byte window. Fails with "Overflow" beyond
// double precision and "Type mismatch" for a type mark the value does not fit.
double NumericValue(const Text& text);

// The nearest signed 16-bit integer, ties to even; "Overflow" when it lies outside 16 bits.
std::int16_t RoundToInteger(Extended value);

// The value rounded to single precision, ties to even, as when it is stored in a variable;
// "Overflow" when it is too large for single precision.
Single StoreNumber(Extended value);

}  // namespace wander::runtime
