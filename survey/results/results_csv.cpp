/*
 * Writes one row of results as a CSV record and reads records back. The writer adds the measures
 * in the order of the list given, so the header must be made from the same list for columns and
 * values to agree. The reader goes character by character and undoes the writer's quoting.
 */
#include "results_csv.h"

#include <cmath>
#include <cstdio>

namespace {

std::string quoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string fixed(double value, int places) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

}  // namespace

std::string formatResultsRow(const ResultsRow& row) {
  return formatResultsRow(row, defaultMeasures());
}

std::string formatResultsRow(const ResultsRow& row, const std::vector<Measure>& measures) {
  const RoundTripMeasures& m = row.measures;
  std::string record = quoted(row.image);
  for (const std::string& field :
       {std::to_string(row.size.width), std::to_string(row.size.height), quoted(row.method),
        std::to_string(row.scale), std::to_string(row.scaledSize.width),
        std::to_string(row.scaledSize.height)})
    record += "," + field;
  for (const Measure measure : measures) {
    switch (measure) {
      case Measure::Sad: record += "," + std::to_string(m.sad); break;
      case Measure::Mae: record += "," + fixed(m.mae, 6); break;
      case Measure::MaxError: record += "," + std::to_string(m.maxError); break;
      case Measure::Psnr: record += "," + fixed(m.psnr, 4); break;
      // An image without SSIM still gets its comma, so the columns after it keep their places.
      case Measure::Ssim: record += "," + (m.ssim ? fixed(*m.ssim, 6) : std::string()); break;
      case Measure::Butteraugli:
        // This measure fills two columns, so its absence takes two commas.
        record += m.butteraugli
                      ? "," + fixed(m.butteraugli->maxNorm, 6) + "," + fixed(m.butteraugli->threeNorm, 6)
                      : std::string(",,");
        break;
    }
  }
  return record + "\n";
}

bool readCsvRecord(std::istream& in, std::vector<std::string>& fields, std::string& text) {
  fields.clear();
  text.clear();
  std::string field;
  bool inQuotes = false;
  bool any = false;
  for (int c; (c = in.get()) != EOF;) {
    any = true;
    text += static_cast<char>(c);
    if (inQuotes) {
      if (c != '"') {
        field += static_cast<char>(c);
      } else if (in.peek() == '"') {
        text += static_cast<char>(in.get());
        field += '"';
      } else {
        inQuotes = false;
      }
    } else if (c == '"') {
      inQuotes = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c == '\n') {
      // Only a line feed outside quotes ends the record; a carriage return before it stays in the
      // last field.
      break;
    } else {
      field += static_cast<char>(c);
    }
  }
  // False needs a stream with nothing left: a blank line gives one empty field, and a last record
  // without a line feed still counts.
  if (!any) return false;
  fields.push_back(field);
  return true;
}
