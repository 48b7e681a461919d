// survey.json: what a run was asked to do, so that merge can check that its
// shards belong to one survey and cover it, and the files it wrote, so that
// --resume can tell a finished survey of the same arguments.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "survey_options.h"

inline constexpr const char* kManifestFileName = "survey.json";

struct SurveyManifest {
  std::vector<std::string> inputs;  // expanded, in order
  std::vector<std::string> methods;
  std::vector<int> scales;
  Shard shard;
  std::vector<int> failedInputs;    // indices of inputs that could not be read
  // What was asked as a journal's header holds it (null in files of older
  // builds), the scales of the report's views (none for a shard), and every
  // file written with its size in bytes, by its path within DIR.
  nlohmann::ordered_json asked;
  std::vector<int> views;
  std::map<std::string, long long> files;
};

SurveyManifest manifestFor(const SurveyOptions& options);
std::string manifestText(const SurveyManifest& manifest);
// Throws std::runtime_error when the file is missing or not a manifest.
SurveyManifest readManifest(const std::string& path);
// Whether both describe the same survey (shards and failures aside).
bool sameSurvey(const SurveyManifest& a, const SurveyManifest& b);
