// The survey proper: every work item of the shard, (input, method, scale) in
// canonical order, run on a pool of threads, its record appended to the
// results in that order.
#pragma once

#include <vector>

#include "output_file.h"
#include "progress.h"
#include "survey_options.h"

// The number of work items of the whole survey, and of one shard.
long long surveyItemCount(const SurveyOptions& options);
long long shardItemCount(const SurveyOptions& options);

// Writes the shard's records (no header) to `results`; returns the indices
// of the inputs that could not be read, each named on stderr.
std::vector<int> runSurvey(const SurveyOptions& options, OutputFile& results, Progress& progress);
