// Where the end of a replay differs from the end expected.
#include "state_difference.hpp"

#include <nlohmann/json.hpp>

namespace wander::tools::replay {

namespace {

using Json = nlohmann::ordered_json;

// An empty path stands for the whole document, as when one side is an object and the other an
// array. The values arrive as finished text, so "nothing" or "2 items" can take the place of JSON.
std::string Differs(const std::string& path, const std::string& expected,
                    const std::string& actual) {
  return (path.empty() ? std::string("the state") : path) + ": expected " + expected + ", got " +
         actual;
}

// Joins with a dot except at the top: "hero" and "row" give "hero.row", while an empty path and
// "row" give "row".
std::string Below(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// Goes depth first and returns at the first difference, building the path on the way down. An
// empty string means equal, which is what the callers test for.
std::string FirstDifference(const Json& expected, const Json& actual, const std::string& path) {
  // Has to come before the type test, because the library gives integers and floating-point
  // numbers different types and 3 against 3.0 would be reported there.
  if (expected.is_number() && actual.is_number()) {
    return expected.get<double>() == actual.get<double>()
               ? std::string()
               : Differs(path, expected.dump(), actual.dump());
  }
  if (expected.type() != actual.type()) {
    return Differs(path, expected.dump(), actual.dump());
  }
  if (expected.is_object()) {
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key)) {
        return Differs(Below(path, key), value.dump(), "nothing");
      }
      if (std::string found = FirstDifference(value, actual.at(key), Below(path, key));
          !found.empty()) {
        return found;
      }
    }
    // Shared keys were compared in the first pass, so this one only looks for additions.
    for (const auto& [key, value] : actual.items()) {
      if (!expected.contains(key)) {
        return Differs(Below(path, key), "nothing", value.dump());
      }
    }
    return {};
  }
  if (expected.is_array()) {
    // The common items are compared before the lengths: [1,2] against [1,3,4] reports "[1]:
    // expected 2, got 3", not the differing sizes.
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
      std::string at = path + "[" + std::to_string(i) + "]";
      if (std::string found = FirstDifference(expected[i], actual[i], at); !found.empty()) {
        return found;
      }
    }
    if (expected.size() != actual.size()) {
      return Differs(path, std::to_string(expected.size()) + " items",
                     std::to_string(actual.size()));
    }
    return {};
  }
  // Strings, booleans and nulls of the same type end up here.
  return expected == actual ? std::string() : Differs(path, expected.dump(), actual.dump());
}

}  // namespace

platform::Result<std::string> FirstStateDifference(std::string_view expectedJson,
                                                   std::string_view actualJson) {
  // The false argument turns exceptions off, so bad text comes back as a discarded value.
  Json expected = Json::parse(expectedJson, nullptr, false);
  if (expected.is_discarded()) {
    return platform::Problem{"the expected state is no JSON"};
  }
  Json actual = Json::parse(actualJson, nullptr, false);
  if (actual.is_discarded()) {
    return platform::Problem{"the replay's state is no JSON"};
  }
  return FirstDifference(expected, actual, "");
}

std::string FirstFrameDifference(const platform::IndexedImage& expected,
                                 const std::optional<platform::IndexedImage>& actual) {
  if (!actual) {
    return "frame: expected a picture, got none (the game ended before its graphics mode)";
  }
  // Sizes must agree first, since one index then means the same x and y in both pictures.
  if (actual->width != expected.width || actual->height != expected.height) {
    return "frame: expected " + std::to_string(expected.width) + " x " +
           std::to_string(expected.height) + " pixels, got " + std::to_string(actual->width) +
           " x " + std::to_string(actual->height);
  }
  // Pixels lie row by row: with a width of 320, index 12812 is x 12, y 40.
  for (std::size_t i = 0; i < expected.pixels.size() && i < actual->pixels.size(); ++i) {
    if (expected.pixels[i] != actual->pixels[i]) {
      auto width = static_cast<std::size_t>(expected.width);
      return "frame: pixel (x " + std::to_string(i % width) + ", y " + std::to_string(i / width) +
             "): expected attribute " + std::to_string(expected.pixels[i]) + ", got " +
             std::to_string(actual->pixels[i]);
    }
  }
  return {};
}

}  // namespace wander::tools::replay
