/*
 * Parses the scale, method and shard options. Each parser splits its text, checks every part and
 * returns none on the first bad one, so a caller gets either a full value or nothing. Numbers pass
 * through parseCount, which takes digits only and so rules out signs and spaces.
 */
#include "survey_options.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  // getline yields no part after a final separator; adding an empty one makes "25," fail like any
  // other empty item.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// A plain decimal number of at most 9 digits.
std::optional<int> parseCount(const std::string& text) {
  // Nine digits at most reach 999,999,999, which fits an int, so stoi cannot overflow.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return std::stoi(text);
}

bool isScale(int value) { return value >= kSmallestScale && value <= kLargestScale; }

}  // namespace

std::optional<std::vector<int>> parseScaleList(const std::string& text) {
  std::vector<int> scales;
  for (const std::string& item : splitOn(text, ',')) {
    const size_t dash = item.find('-');
    // Without a dash, substr takes the whole item, and a single scale becomes a range of one.
    // "1-2-3" fails because "2-3" is not a number.
    const std::optional<int> first = parseCount(item.substr(0, dash));
    const std::optional<int> last =
        dash == std::string::npos ? first : parseCount(item.substr(dash + 1));
    if (!first || !last || !isScale(*first) || !isScale(*last) || *first > *last)
      return std::nullopt;
    for (int scale = *first; scale <= *last; ++scale) scales.push_back(scale);
  }
  if (scales.empty()) return std::nullopt;
  // unique drops only neighbouring repeats, so the sort comes first: "3,1-3" becomes 1, 2, 3.
  std::sort(scales.begin(), scales.end());
  scales.erase(std::unique(scales.begin(), scales.end()), scales.end());
  return scales;
}

std::optional<std::vector<Method>> parseMethodList(const std::string& text) {
  std::vector<Method> methods;
  for (const std::string& name : splitOn(text, ',')) {
    // Methods keep the order given, unlike scales.
    const std::optional<Method> method = methodNamed(name);
    if (!method || std::find(methods.begin(), methods.end(), *method) != methods.end())
      return std::nullopt;
    methods.push_back(*method);
  }
  if (methods.empty()) return std::nullopt;
  return methods;
}

std::optional<Shard> parseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::optional<int> index = parseCount(text.substr(0, slash));
  const std::optional<int> count = parseCount(text.substr(slash + 1));
  if (!index || !count || *count < 1 || *index >= *count) return std::nullopt;
  return Shard{*index, *count};
}
