// What a survey run is asked to do, and the parsers of its option lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "measure_columns.h"
#include "methods.h"

inline constexpr int kSmallestScale = 1;
inline constexpr int kLargestScale = 499;

struct Shard {
  int index = 0;  // K in K/N
  int count = 1;  // N
};

struct SurveyOptions {
  std::vector<std::string> inputs;  // folders expanded
  std::vector<Method> methods;
  std::vector<int> scales;          // ascending, each once
  std::vector<Measure> measures = defaultMeasures();
  std::optional<std::vector<int>> viewScales;  // the report's views; none: the default
  Shard shard;
  int jobs = 1;
  std::string outDir = "survey";
  bool quiet = false;
  bool resume = false;  // go on from the journal in outDir
};

// "1-499", "25,50,75", "1-40,99-101,250": ascending and without repeats;
// none when the list is malformed or a scale lies outside 1..499.
std::optional<std::vector<int>> parseScaleList(const std::string& text);

// Comma-separated method names; none for an unknown or repeated name.
std::optional<std::vector<Method>> parseMethodList(const std::string& text);

// "K/N" with 0 <= K < N.
std::optional<Shard> parseShard(const std::string& text);
