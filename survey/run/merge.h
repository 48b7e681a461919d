// scale-survey merge: the shards of one survey put back together into the
// results, summary and plots of an unsharded run.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr int kMergeRefused = 2;

// The exit status: 0, 1 when inputs failed in some shard or a file could not
// be written, kMergeRefused when the shards do not make one whole survey.
// Its reports are made on `jobs` threads; `viewScales` as for
// writeSurveyReports.
int mergeShards(const std::string& outDir, const std::vector<std::string>& shardDirs, int jobs,
                const std::optional<std::vector<int>>& viewScales = std::nullopt);
