// What --resume finds in a DIR that holds no journal: a survey.json of a
// finished run. When it is this survey's and its files are all there, the
// run has nothing to do; when it is another survey's, or its inputs have
// changed since, it is refused as a foreign journal is; otherwise the run
// starts afresh.
#pragma once

#include <string>
#include <vector>

#include "survey_options.h"

struct FinishedSurvey {
  enum class Kind {
    None,        // no survey.json: start afresh
    Complete,    // this survey, every file as written: nothing to do
    Foreign,     // another survey, changed inputs, or not a manifest: refuse
    Incomplete,  // this survey, for all it can tell, but files are missing: start afresh
  };
  Kind kind = Kind::None;
  std::string text;  // what to say, without "scale-survey: "
  std::vector<std::string> failedInputs;  // of a complete survey: those it could not read
};

FinishedSurvey findFinishedSurvey(const SurveyOptions& options);
