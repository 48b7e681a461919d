// contact-sheet.png: for a few inputs and a few scales, the same zoomed crop
// of the original and of each method's round trip side by side, labelled.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "methods.h"

struct ContactSheetRequest {
  std::vector<std::string> inputs;
  std::set<int> skippedInputs;  // indices known to be unreadable
  std::vector<Method> methods;
  std::vector<int> scales;
};

// The scales the sheet shows: the surveyed ones nearest to a strong shrink,
// a third and an enlargement, each once.
std::vector<int> contactSheetScales(const std::vector<int>& scales);

// Writes the sheet to `path`; an input that cannot be read is left out and
// reported through `message`. The round trips run on `jobs` threads. Returns false (writing nothing) when no input
// could be read.
bool writeContactSheet(const std::string& path, const ContactSheetRequest& request, int jobs,
                       const std::function<void(const std::string&)>& message);
