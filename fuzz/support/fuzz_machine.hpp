// A machine for the fuzz targets: the headless backend on drive C in memory, the keyboard the
// console with no key typed, the clock at noon; and the fuzzers' verdict on a fault.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless_platform.hpp"
#include "platform/memory/memory_drive.hpp"
#include "platform/memory/memory_parts.hpp"
#include "runtime/machine.hpp"

namespace wander::fuzzing {

// The parts and the machine bound to them, in that order, so the machine never outlives them.
struct FuzzMachine {
  platform::MemoryDrive drive;
  platform::DiscardedOutput output;
  platform::HeadlessPlatform platform{drive, output};
  runtime::Machine machine{platform};
};

// A fuzz target's verdict on something that must never happen: reported and aborted, so that
// the fuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

}  // namespace wander::fuzzing
