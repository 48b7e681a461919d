// survey.json: what a run was asked to do, so that merge can check that its
// shards belong to one survey and cover it.
#pragma once

#include <string>
#include <vector>

#include "survey_options.h"

inline constexpr const char* kManifestFileName = "survey.json";

struct SurveyManifest {
  std::vector<std::string> inputs;  // expanded, in order
  std::vector<std::string> methods;
  std::vector<int> scales;
  Shard shard;
  std::vector<int> failedInputs;    // indices of inputs that could not be read
};

SurveyManifest manifestFor(const SurveyOptions& options);
std::string manifestText(const SurveyManifest& manifest);
// Throws std::runtime_error when the file is missing or not a manifest.
SurveyManifest readManifest(const std::string& path);
// Whether both describe the same survey (shards and failures aside).
bool sameSurvey(const SurveyManifest& a, const SurveyManifest& b);
