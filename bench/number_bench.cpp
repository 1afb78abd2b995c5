// NumericValue on the number texts the bundled world holds, beside strtod on the same texts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_world.hpp"
#include "runtime/numbers.hpp"

namespace wander::bench {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

bool LooksNumeric(const std::string& text) {
  return !text.empty() && text.find_first_not_of("+-0123456789.") == std::string::npos;
}

// Every map line, every numeric field of the portal table (rows, columns, offsets) and every
// number of the palette.
const std::vector<std::string>& NumberTexts() {
  static const std::vector<std::string> texts = [] {
    fs::path world = BundledDriveC() / "gd" / "wander";
    std::vector<std::string> all;
    for (const fs::directory_entry& map : fs::directory_iterator(world / "maps")) {
      for (std::string& line : LinesOf(map.path())) {
        all.push_back(std::move(line));
      }
    }
    for (const std::string& line : LinesOf(world / "portal.dat")) {
      std::string field = line.starts_with("STAYX") ? line.substr(6) : line;
      if (LooksNumeric(field)) {
        all.push_back(field);
      }
    }
    for (const std::string& line : LinesOf(world / "colors.pal")) {
      std::stringstream fields(line);
      std::string field;
      while (std::getline(fields, field, ',')) {
        all.push_back(field);
      }
    }
    return all;
  }();
  return texts;
}

void BM_NumericValue(benchmark::State& state) {
  const std::vector<std::string>& texts = NumberTexts();
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& text : texts) {
      sum += runtime::NumericValue(text);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["texts"] = static_cast<double>(texts.size());
}

void BM_NumericValueFloorStrtod(benchmark::State& state) {
  const std::vector<std::string>& texts = NumberTexts();
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& text : texts) {
      sum += std::strtod(text.c_str(), nullptr);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["texts"] = static_cast<double>(texts.size());
}

BENCHMARK(BM_NumericValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumericValueFloorStrtod)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace wander::bench
