/*
 * Describes a run as JSON and says in words how two such descriptions differ. surveyAsked gathers
 * the options, the program's build and the state of each input on disk at the time of the call;
 * askedDifference compares an earlier description with a current one, part by part, and stops at
 * the first difference. Inputs are compared by position, first for being the same file, then for
 * being unchanged. The functions that read a description may throw JSON exceptions when it holds
 * values of the wrong type, so a caller that reads one from disk must catch them.
 */
#include "survey_asked.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>

#include "fnv_hash.h"
#include "inputs.h"
#include "measure_columns.h"

namespace {

// A hash of the executable itself: another build may give other figures.
std::string hashOfProgram() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  if (!in) return "unknown";
  uint64_t hash = kFnvOffsetBasis;
  std::vector<char> buffer(1 << 16);
  // The last read usually comes up short and fails, yet gcount() still tells how many bytes it
  // got; without that test the end of the program would go unhashed. Passing the hash on from
  // chunk to chunk gives the same result as hashing the file in one piece.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    hash = fnv1a64Bytes(buffer.data(), static_cast<size_t>(in.gcount()), hash);
  return hashText(hash);
}

const std::string& programBuild() {
  // Hashed at the first call and kept, so the executable is read once per process.
  static const std::string build = hashOfProgram();
  return build;
}

// The file itself, however it is spelt: the absolute path with links, "."
// and ".." resolved; empty when it cannot be resolved.
std::string resolvedPath(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical(name, error);
  return error ? std::string() : path.string();
}

// The entry takes one of three forms: a pattern has only its name, a file that stat cannot reach
// has its name and "missing", and any other has size and time, with the path when it resolves.
nlohmann::ordered_json inputAsked(const std::string& name) {
  nlohmann::ordered_json input = {{"name", name}};
  if (looksLikePattern(name)) return input;
  struct stat status {};
  if (stat(name.c_str(), &status) != 0) {
    input["missing"] = true;
    return input;
  }
  // Left out when empty, because sameInput takes the presence of "path" on both sides as leave to
  // compare by path.
  if (const std::string path = resolvedPath(name); !path.empty()) input["path"] = path;
  input["size"] = static_cast<long long>(status.st_size);
  // Whole nanoseconds, so that a file rewritten with the same size within one second can still be
  // told apart where the file system keeps such times.
  input["modified_ns"] =
      static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
  return input;
}

std::string listText(const nlohmann::json& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name.get<std::string>();
  return text;
}

std::string fileState(const nlohmann::json& input) {
  if (input.value("missing", false)) return "missing";
  const long long ns = input.value("modified_ns", 0LL);
  // Splits the nanoseconds: 1500000000 gives second 1 and the fraction ".500000000". All nine
  // digits are shown, since two states may differ in the last of them only.
  const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000LL);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char when[64];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%09lld", ns % 1000000000LL);
  return std::to_string(input.value("size", 0LL)) + " bytes, modified " + when + fraction + " UTC";
}

// The same file when both were resolved, else the same name.
bool sameInput(const nlohmann::json& then, const nlohmann::json& now) {
  if (then.contains("path") && now.contains("path")) return then["path"] == now["path"];
  return then.value("name", "") == now.value("name", "");
}

// The size and modification time, or that it is missing.
nlohmann::json stateOf(nlohmann::json input) {
  // The argument is a copy, so erasing leaves the caller's description whole. Name and path go
  // because the same file may be spelt in two ways; for a pattern nothing remains, and two
  // patterns of one name always have equal states.
  input.erase("name");
  input.erase("path");
  return input;
}

std::string inputsDifference(const nlohmann::json& then, const nlohmann::json& now) {
  // The loop below indexes both lists with one counter, so the sizes must agree first.
  if (then.size() != now.size())
    return "it has " + std::to_string(then.size()) + " inputs, not " + std::to_string(now.size());
  for (size_t i = 0; i < then.size(); ++i) {
    const std::string name = now[i].value("name", "");
    if (!sameInput(then[i], now[i]))
      return "its input " + std::to_string(i + 1) + " is " + then[i].value("name", "") + ", not " +
             name;
    // Reached only when both entries mean the same file, so a difference here is one of its size,
    // time or presence.
    if (stateOf(then[i]) != stateOf(now[i]))
      return name + " has changed since (then " + fileState(then[i]) + "; now " +
             fileState(now[i]) + ")";
  }
  return "";
}

}  // namespace

// The order is kept, so a name's position is the input's index. An entry without a name yields an
// empty string rather than shifting those after it.
std::vector<std::string> askedInputNames(const nlohmann::json& asked) {
  std::vector<std::string> names;
  for (const auto& input : asked.value("inputs", nlohmann::json::array()))
    names.push_back(input.value("name", ""));
  return names;
}

std::string scalesText(const nlohmann::json& scales) {
  std::string text;
  for (size_t i = 0; i < scales.size();) {
    size_t last = i;
    // Extends the run while the next scale is one higher. For 1, 2, 3, 7 the first pass goes from
    // 1 to 3 and adds "1-3"; the second starts at 7, finds no successor and adds ",7".
    while (last + 1 < scales.size() && scales[last + 1].get<int>() == scales[last].get<int>() + 1)
      ++last;
    text += (text.empty() ? "" : ",") + std::to_string(scales[i].get<int>());
    if (last > i) text += "-" + std::to_string(scales[last].get<int>());
    i = last + 1;
  }
  return text;
}

nlohmann::ordered_json surveyAsked(const SurveyOptions& options) {
  nlohmann::ordered_json asked = {
      {"program", {{"version", SURVEY_VERSION}, {"build", programBuild()}}},
      {"shard", {{"index", options.shard.index}, {"count", options.shard.count}}},
      {"methods", nlohmann::ordered_json::array()},
      {"measures", nlohmann::ordered_json::array()},
      {"scales", options.scales},
      {"inputs", nlohmann::ordered_json::array()},
  };
  // Methods, measures and inputs go in as arrays in the order of the options, and arrays compare
  // in order: the same methods listed in another order make another survey.
  for (const Method method : options.methods) asked["methods"].push_back(methodName(method));
  for (const Measure measure : options.measures) asked["measures"].push_back(measureName(measure));
  for (const std::string& input : options.inputs) asked["inputs"].push_back(inputAsked(input));
  return asked;
}

std::string askedDifference(const nlohmann::json& then, const nlohmann::json& now) {
  const auto program = [](const nlohmann::json& asked) {
    const nlohmann::json& p = asked.value("program", nlohmann::json::object());
    return "version " + p.value("version", "?") + ", build " + p.value("build", "?");
  };
  // A missing key reads as null here and as "?" in the message, so a header without it is reported
  // as a difference. The program comes first: records of another build are refused even when all
  // else agrees.
  if (then.value("program", nlohmann::json()) != now["program"])
    return "it was written by another scale-survey (" + program(then) + "; this is " +
           program(now) + ")";
  const auto shard = [](const nlohmann::json& asked) {
    const nlohmann::json& s = asked.value("shard", nlohmann::json::object());
    return std::to_string(s.value("index", -1)) + "/" + std::to_string(s.value("count", -1));
  };
  if (then.value("shard", nlohmann::json()) != now["shard"])
    return "its shard is " + shard(then) + ", not " + shard(now);
  const nlohmann::json methods = then.value("methods", nlohmann::json::array());
  if (methods != now["methods"])
    return "its methods are " + listText(methods) + ", not " + listText(now["methods"]);
  const nlohmann::json measures = then.value("measures", nlohmann::json::array());
  if (measures != now["measures"])
    return "its measures are " + listText(measures) + ", not " + listText(now["measures"]);
  const nlohmann::json scales = then.value("scales", nlohmann::json::array());
  if (scales != now["scales"])
    return "its scales are " + scalesText(scales) + ", not " + scalesText(now["scales"]);
  // Inputs come last, so a changed file is reported only when the settings agree.
  return inputsDifference(then.value("inputs", nlohmann::json::array()), now["inputs"]);
}
