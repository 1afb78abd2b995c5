// Game and floor timed in turn, run by run.
#include "paired.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

namespace wander::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The length aimed at for one batch, 20 ms, in microseconds.
constexpr double BatchUs = 20000;

// Sorts its own copy, so the caller's pair order stays. The list must not be empty, which
// TimePairs makes sure of. For 4, 1, 3, 2 the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The time of count repetitions of the game in microseconds, setup and teardown left out.
double TimeGame(const PairedFigure& figure, int count) {
  double total = 0;
  for (int i = 0; i < count; ++i) {
    if (figure.setup) {
      figure.setup();
    }
    Clock::time_point start = Clock::now();
    figure.game();
    total += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (figure.teardown) {
      figure.teardown();
    }
  }
  return total;
}

// With no setup to leave out, the clock is read once around the whole batch, not around each
// repetition as in TimeGame.
double TimeFloor(const PairedFigure& figure, int count) {
  Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    figure.floor();
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Repetitions that make a batch of about BatchUs, from one repetition timed after a warm-up.
int RepetitionsFor(double oneUs) {
  // 50 us gives 400 repetitions; 30000 us would give 0 and is raised to 1. The lower bound of
  // 0.001 prevents a division by zero and caps the count at 20 million, which fits an int.
  return std::max(1, static_cast<int>(BatchUs / std::max(oneUs, 0.001)));
}

// Keeps a text valid inside the quoted JSON strings below; a newline becomes a space.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

bool TimePairs(const PairedFigure& figure, int pairs) {
  std::string failure;
  std::vector<double> game;
  std::vector<double> floor;
  std::vector<double> ratios;
  try {
    // Warm-up runs, their times dropped, so that first-run costs do not shrink the counts worked
    // out next.
    TimeGame(figure, 1);
    TimeFloor(figure, 1);
    const int gameCount = RepetitionsFor(TimeGame(figure, 1));
    const int floorCount = RepetitionsFor(TimeFloor(figure, 1));
    for (int pair = 0; pair < pairs; ++pair) {
      // A batch of 20000 us with 400 repetitions and a per of 5 gives 10 us.
      double gameUs = TimeGame(figure, gameCount) / gameCount / figure.per;
      double floorUs = TimeFloor(figure, floorCount) / floorCount / figure.per;
      game.push_back(gameUs);
      floor.push_back(floorUs);
      // Taken within each pair, so the median ratio need not equal the ratio of the two medians.
      ratios.push_back(gameUs / floorUs);
    }
    // Inside the try, so a check that throws is reported as a failure too.
    failure = figure.check();
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "the game failed";
  }
  // A pairs of zero or less ends here, before Median and min_element would meet empty lists.
  if (!failure.empty() || ratios.empty()) {
    std::printf("{\"figure\": \"%s\", \"failure\": \"%s\"}\n", Escaped(figure.name).c_str(),
                Escaped(failure.empty() ? "no pairs ran" : failure).c_str());
    std::fflush(stdout);
    return false;
  }
  std::printf(
      "{\"figure\": \"%s\", \"game\": %.3f, \"floor\": %.3f, \"ratio\": %.3f, \"low\": %.3f, "
      "\"high\": %.3f, \"pairs\": %d, \"unit\": \"us\", \"goal\": \"%s\"}\n",
      Escaped(figure.name).c_str(), Median(game), Median(floor), Median(ratios),
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), pairs, figure.goal.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace wander::bench
