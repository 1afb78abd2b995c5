// The outcome of a host-side operation that can fail: its value, or the problem that stopped it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace wander::platform {

// Why a host-side operation failed, in words a user can act on, as "cannot write shot.png: No
// space left on device". The game's own failures never take this road: they end the run through
// the report.
struct Problem {
  std::string message;
};

// A value or a Problem, shaped after std::expected<T, Problem> so that moving to it later
// changes only this file: test it as a bool, take the value with * or ->, the message with
// error(). Made from a T, or from a Problem for a failure.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: as expected
  Result(Problem problem)  // NOLINT: as std::unexpected converts
      : state_(std::in_place_index<1>, std::move(problem)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  // The value; only when there is one.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The problem's message; only after a failure.
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Problem> state_;
};

// An operation that gives nothing but success or its problem.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Problem problem) : problem_(std::move(problem)), failed_(true) {}  // NOLINT: as above

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const std::string& error() const { return problem_.message; }

 private:
  Problem problem_;
  bool failed_ = false;
};

}  // namespace wander::platform
