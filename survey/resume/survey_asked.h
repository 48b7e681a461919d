// What a survey run was asked, as its journal keeps it: the program's
// version and build, the shard, methods, measures and scales, and each input as it was
// on disk (its resolved path, size and modification time), so that a run resuming a
// journal can tell whether it is its own. An input spelt otherwise (relative or
// absolute, through a link) is the same input when it resolves to the same file.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "survey_options.h"

nlohmann::ordered_json surveyAsked(const SurveyOptions& options);

// What differs between a journal's `then` and this run's `now`, in words
// ("its methods are ..., not ..."); empty when they are the same survey.
std::string askedDifference(const nlohmann::json& then, const nlohmann::json& now);

// The inputs' names as `asked` gives them.
std::vector<std::string> askedInputNames(const nlohmann::json& asked);

// "1-40,99-101,250": ascending scales, runs shortened.
std::string scalesText(const nlohmann::json& scales);
