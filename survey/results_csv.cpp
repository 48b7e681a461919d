/*
 * Turns a row of results into a CSV record with a fixed set of columns, and splits records back
 * into fields. Both sides follow the same quoting rule, so a name with commas, quotes or line ends
 * comes back as it was written.
 */
#include "results_csv.h"

#include <cmath>
#include <cstdio>

namespace {

std::string quoted(const std::string& field) {
  // A plain field goes out as it is, while a,"b" becomes "a,""b""".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string fixed(double value, int places) {
  // The C library may print either inf or infinity, so the word is fixed here.
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

}  // namespace

std::string formatResultsRow(const ResultsRow& row) {
  const RoundTripMeasures& m = row.measures;
  std::string record = quoted(row.image);
  // The order here must be that of kResultsHeader; a missing SSIM leaves an empty last field.
  for (const std::string& field :
       {std::to_string(row.size.width), std::to_string(row.size.height), quoted(row.method),
        std::to_string(row.scale), std::to_string(row.scaledSize.width),
        std::to_string(row.scaledSize.height), std::to_string(m.sad), fixed(m.mae, 6),
        std::to_string(m.maxError), fixed(m.psnr, 4), m.ssim ? fixed(*m.ssim, 6) : std::string()})
    record += "," + field;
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
        // A quote with no second one behind it closes the quoted part, also at the end of the
        // stream, where peek() gives EOF.
        inQuotes = false;
      }
    } else if (c == '"') {
      inQuotes = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c == '\n') {
      break;
    } else {
      field += static_cast<char>(c);
    }
  }
  if (!any) return false;
  fields.push_back(field);
  return true;
}
