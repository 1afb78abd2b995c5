// NumericValue on the number texts the bundled world holds, in turn with strtod on the same texts.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_world.hpp"
#include "paired.hpp"
#include "runtime/numbers.hpp"

namespace wander::bench {

namespace {

namespace fs = std::filesystem;

// Reads in binary and strips one trailing '\r' itself, so CR LF and LF files give the same texts.
// Blank lines stay as empty strings, and a file that does not open gives an empty list.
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

// Tests only which characters occur, not their order: "-3.5" passes, while "1e5" and the empty
// string do not.
bool LooksNumeric(const std::string& text) {
  return !text.empty() && text.find_first_not_of("+-0123456789.") == std::string::npos;
}

// Every map line, every numeric field of the portal table (rows, columns, offsets) and every
// number of the palette.
const std::vector<std::string>& NumberTexts() {
  // Built on the first call and kept, so the file reading stays outside the timed work and the
  // lambdas below can hold a reference to it.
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
      // Splits at the commas, so "1,2,3" gives three texts. These are not put through
      // LooksNumeric.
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

}  // namespace

PairedFigure NumericValueFigure() {
  const std::vector<std::string>& texts = NumberTexts();
  // The lambdas outlive this call and are copied with the figure; shared ownership lets check read
  // what the copies of game and floor wrote.
  auto gameSum = std::make_shared<double>(0);
  auto floorSum = std::make_shared<double>(0);
  auto gameRuns = std::make_shared<long>(0);
  auto floorRuns = std::make_shared<long>(0);
  return {
      .name = "NumericValue, the world's " + std::to_string(texts.size()) + " number texts",
      .goal = "1.0",
      .game =
          [&texts, gameSum, gameRuns] {
            // One repetition is a pass over all the texts. The sum is stored so that the parsing
            // has a visible result, and each run overwrites it, so check compares the last runs
            // only.
            double sum = 0;
            for (const std::string& text : texts) {
              sum += runtime::NumericValue(text);
            }
            *gameSum = sum;
            ++*gameRuns;
          },
      .floor =
          [&texts, floorSum, floorRuns] {
            double sum = 0;
            for (const std::string& text : texts) {
              sum += std::strtod(text.c_str(), nullptr);
            }
            *floorSum = sum;
            ++*floorRuns;
          },
      // Both sides read every text as the same number.
      .check = [&texts, gameSum, floorSum, gameRuns, floorRuns]() -> std::string {
        // The sums may differ by a thousandth of the floor's: 50 for a sum of 50000. A NaN on
        // either side makes the comparison false and so fails the check.
        return !texts.empty() && *gameRuns > 0 && *floorRuns > 0 &&
                       std::abs(*gameSum - *floorSum) <= 1e-3 * std::abs(*floorSum)
                   ? ""
                   : "NumericValue and strtod did not read the texts alike";
      },
  };
}

}  // namespace wander::bench
