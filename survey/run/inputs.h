// The survey's inputs: image files, folders of them, and synthetic test
// patterns named "pattern:NAME:WIDTHxHEIGHT".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct PatternSpec {
  std::string name;  // "zoneplate" or "checker"
  int width;
  int height;
};

// The pattern that `text` names, or none when it is not a well-formed
// pattern input (an unknown name, a size out of range).
std::optional<PatternSpec> parsePattern(const std::string& text);
bool looksLikePattern(const std::string& text);  // starts with "pattern:"

// The image of a pattern, 8-bit colour.
cv::Mat renderPattern(const PatternSpec& pattern);

// The inputs as given, with each folder replaced by the image files in it,
// by name (not recursive). A folder that cannot be listed stays as it is,
// so that loading it fails and names it.
std::vector<std::string> expandInputs(const std::vector<std::string>& given);

// The input decoded as 8-bit colour, or an empty image when it cannot be
// read or decoded.
cv::Mat loadSurveyInput(const std::string& input);
