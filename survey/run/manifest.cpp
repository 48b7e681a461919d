#include "manifest.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

SurveyManifest manifestFor(const SurveyOptions& options) {
  SurveyManifest manifest{options.inputs, {}, options.scales, options.shard, {}};
  for (const Method method : options.methods) manifest.methods.push_back(methodName(method));
  return manifest;
}

std::string manifestText(const SurveyManifest& manifest) {
  const nlohmann::ordered_json json = {
      {"inputs", manifest.inputs},
      {"methods", manifest.methods},
      {"scales", manifest.scales},
      {"shard", {{"index", manifest.shard.index}, {"count", manifest.shard.count}}},
      {"failed_inputs", manifest.failedInputs},
  };
  return json.dump(2) + "\n";
}

SurveyManifest readManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no " + path + ": not a finished survey");
  try {
    const nlohmann::json json = nlohmann::json::parse(in);
    SurveyManifest manifest;
    json.at("inputs").get_to(manifest.inputs);
    json.at("methods").get_to(manifest.methods);
    json.at("scales").get_to(manifest.scales);
    json.at("shard").at("index").get_to(manifest.shard.index);
    json.at("shard").at("count").get_to(manifest.shard.count);
    json.at("failed_inputs").get_to(manifest.failedInputs);
    return manifest;
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(path + " is not a survey manifest: " + error.what());
  }
}

bool sameSurvey(const SurveyManifest& a, const SurveyManifest& b) {
  return a.inputs == b.inputs && a.methods == b.methods && a.scales == b.scales &&
         a.shard.count == b.shard.count;
}
