/*
 * Builds a run's manifest from its options, writes it as JSON text and reads it back. Reading
 * mirrors writing: keys that the writer may leave out are optional to the reader, and the other
 * settings are required.
 */
#include "manifest.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "survey_asked.h"
#include "views.h"

SurveyManifest manifestFor(const SurveyOptions& options) {
  // The empty braces follow the order of the struct's fields, so a new field must be matched here.
  // Failed inputs and files are not known from the options and stay empty for the caller to fill
  // in.
  SurveyManifest manifest{options.inputs, {}, options.scales, options.shard, {}, {}, {}, {}};
  for (const Method method : options.methods) manifest.methods.push_back(methodName(method));
  manifest.asked = surveyAsked(options);
  // A shard has no report page.
  if (options.shard.count == 1)
    manifest.views = options.viewScales.value_or(defaultViewScales(options.scales));
  return manifest;
}

std::string manifestText(const SurveyManifest& manifest) {
  nlohmann::ordered_json json = {
      {"inputs", manifest.inputs},
      {"methods", manifest.methods},
      {"scales", manifest.scales},
      {"shard", {{"index", manifest.shard.index}, {"count", manifest.shard.count}}},
      {"failed_inputs", manifest.failedInputs},
  };
  // A null `asked` and an empty list of views are left out, and the reader leaves those fields at
  // their defaults, so both survive a round trip. "files" is written even when empty.
  if (!manifest.asked.is_null()) json["asked"] = manifest.asked;
  if (!manifest.views.empty()) json["views"] = manifest.views;
  json["files"] = manifest.files;
  return json.dump(2) + "\n";
}

SurveyManifest readManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no " + path + ": not a finished survey");
  try {
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(in);
    SurveyManifest manifest;
    // at() throws when a key is missing and get_to() when its type is wrong; the catch below turns
    // both, and a parse error, into one runtime_error that names the path.
    json.at("inputs").get_to(manifest.inputs);
    json.at("methods").get_to(manifest.methods);
    json.at("scales").get_to(manifest.scales);
    json.at("shard").at("index").get_to(manifest.shard.index);
    json.at("shard").at("count").get_to(manifest.shard.count);
    json.at("failed_inputs").get_to(manifest.failedInputs);
    // Files of older builds hold none of these.
    if (json.contains("asked")) manifest.asked = json.at("asked");
    if (json.contains("views")) json.at("views").get_to(manifest.views);
    if (json.contains("files")) json.at("files").get_to(manifest.files);
    return manifest;
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(path + " is not a survey manifest: " + error.what());
  }
}

bool sameSurvey(const SurveyManifest& a, const SurveyManifest& b) {
  // The shard's index is left out, so that the shards of one survey match each other, while their
  // count must agree.
  return a.inputs == b.inputs && a.methods == b.methods && a.scales == b.scales &&
         a.shard.count == b.shard.count;
}
