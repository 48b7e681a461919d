// The comparison report: a header line, then one line per percentage with
// both round-trip totals and the verdict.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr const char* kReportFileName = "comparison.txt";
inline constexpr const char* kReportHeader =
    "The total difference between pixel values is given here:\n";

// "Bresenham" when its total is smaller, "CV" when greater, "Same" when equal.
const char* verdictFor(int64_t bresenhamTotal, int64_t nearestTotal);

// Creates or empties the report and writes its header; nullptr (with the
// reason in `error`) when it cannot be opened.
std::FILE* openReport(const std::string& path, std::string* error);

// Writes the line of one percentage and flushes it, so that every compared
// line survives an interruption of the sweep.
void writeReportLine(std::FILE* report, int percent, int64_t bresenhamTotal,
                     int64_t nearestTotal);

// Closes the report; false (with the reason in `error`) when any write or
// the close failed.
bool closeReport(std::FILE* report, const std::string& path, std::string* error);
