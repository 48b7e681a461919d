// What a survey run was asked, as its journal keeps it: the program's
// version and build, the shard, methods, measures and scales, and each input as it was
// on disk (size and modification time), so that a run resuming a journal
// can tell whether it is its own.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "survey_options.h"

nlohmann::ordered_json surveyAsked(const SurveyOptions& options);

// What differs between a journal's `then` and this run's `now`, in words
// ("its methods are ..., not ..."); empty when they are the same survey.
std::string askedDifference(const nlohmann::json& then, const nlohmann::json& now);

// "1-40,99-101,250": ascending scales, runs shortened.
std::string scalesText(const nlohmann::json& scales);
