// The survey proper: every work item of the shard, (input, method, scale) in
// canonical order, run on a pool of threads, its record appended to the
// results in that order.
#pragma once

#include <vector>

#include "journal.h"
#include "progress.h"
#include "survey_options.h"

// The number of work items of the whole survey, and of one shard.
long long surveyItemCount(const SurveyOptions& options);
long long shardItemCount(const SurveyOptions& options);

// Runs the shard's items that the journal does not hold and adds their
// records to it; returns the indices of the inputs that could not be read,
// each named on stderr. On SIGINT or SIGTERM it stops early, the journal
// holding every item up to the first that did not run.
std::vector<int> runSurvey(const SurveyOptions& options, Journal& journal, Progress& progress);
