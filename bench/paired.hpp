// Game and floor timed in turn, run by run, so that the machine's drift falls on both sides of
// every ratio alike.
#pragma once

#include <functional>
#include <string>

namespace wander::bench {

// One figure: the game's work and the least work that does the same, each as one repetition.
// Setup and teardown run around every repetition of the game, outside the time. Check is asked
// once all pairs have run and gives what did not happen as it should, or "" when every run did
// its work (files opened, bytes read, passes, where they ended).
struct PairedFigure {
  std::string name;
  std::string goal;  // the most the ratio may be, as text ("1.3"), or "" for none
  std::function<void()> game{};
  std::function<void()> floor{};
  std::function<std::string()> check{};
  std::function<void()> setup{};     // before each repetition of the game, untimed; may be empty
  std::function<void()> teardown{};  // after each repetition of the game, untimed; may be empty
  double per = 1;  // the figure is the time of a repetition divided by this (a pass of several)
};

// Times the figure in pairs, the game's batch then the floor's, each batch long enough to
// time well (its repetitions counted once, before the pairs); prints one line of JSON with the
// medians of both sides in microseconds, the median ratio and its range over the pairs, and
// what the check said. Returns whether every run was checked and did its work.
bool TimePairs(const PairedFigure& figure, int pairs);

}  // namespace wander::bench
