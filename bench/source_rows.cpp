/*
 * Marks each source row in a set of flags and counts the marks, so that a row shared by several
 * destination rows counts once.
 */
#include "source_rows.h"

#include <vector>

long long bresenhamRowsRead(int srcHeight, int dstHeight) {
  const long long threshold = static_cast<long long>(static_cast<double>(dstHeight) * 0.5);
  // Destination rows past the last whole source step repeat the last row.
  const long long tail = dstHeight < srcHeight ? 0 : dstHeight / (2LL * srcHeight) + 1;
  std::vector<bool> read(static_cast<std::size_t>(srcHeight), false);
  for (long long i = 0; i < dstHeight - tail; ++i) {
    const long long product = i * srcHeight;
    const long long row = product / dstHeight;
    read[static_cast<std::size_t>(row)] = true;
    // Shrinking 3 rows to 2, i = 1 gives row 1, remainder 1; threshold 1 is reached, so row 2 is
    // read too.
    if (product % dstHeight >= threshold) read[static_cast<std::size_t>(row + 1)] = true;
  }
  if (tail > 0) read[static_cast<std::size_t>(srcHeight - 1)] = true;
  long long rows = 0;
  for (const bool used : read) rows += used;
  return rows;
}
