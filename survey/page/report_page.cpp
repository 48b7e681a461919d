/*
 * Builds report.html by gathering the digest, the chart series and the views into one JSON object,
 * then putting style, script and data in place of markers in the HTML template. The series come
 * from results.csv in the output directory, so that file must be complete before writeReportPage
 * is called. Nothing is written until the whole page has been put together in memory, so an error
 * while gathering the data comes before any output.
 */
#include "report_page.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "method_style.h"
#include "output_file.h"
#include "page_sources.h"
#include "report_data.h"
#include "summary_report.h"

namespace {

// A table goes in only when its column is also a mean column whose measure the digest holds. The
// tables travel as Markdown text.
nlohmann::json summaryData(const ResultsDigest& digest) {
  nlohmann::json bands = nlohmann::json::array();
  for (const SummaryTable& table : summaryTables())
    for (const MeanColumn& mean : meanColumns())
      if (std::string(mean.column) == table.column && hasMeasure(digest.measures, mean.measure))
        bands.push_back({{"column", table.column},
                         {"title", table.title},
                         {"table", bandTableMarkdown(digest, table.column)}});
  // Stays null without a comparison against Bresenham, so the key is there either way.
  nlohmann::json tally = nullptr;
  if (!digest.againstBresenham.empty())
    tally = {{"column", digest.tallyColumn}, {"table", tallyMarkdown(digest)}};
  return {{"inputs", digest.inputs}, {"bands", bands}, {"tally", tally}};
}

nlohmann::json viewData(const ReportPageContent& content) {
  nlohmann::json inputs = nlohmann::json::array();
  for (const InputViews& input : content.views)
    inputs.push_back({{"name", input.name},
                      {"folder", input.folder},
                      {"width", input.size.width},
                      {"height", input.size.height},
                      {"crop",
                       {{"x", input.crop.x},
                        {"y", input.crop.y},
                        {"width", input.crop.width},
                        {"height", input.crop.height}}}});
  return {{"scales", content.viewScales}, {"gain", kDifferenceGain}, {"inputs", inputs}};
}

// JSON inside a <script> element: "</" could end it early.
std::string scriptSafe(std::string json) {
  // JSON reads "\/" as a plain "/", so the data keeps its meaning. Two characters become three,
  // "</b>" turning into "<\/b>", and the search resumes at + 3, just past them.
  for (size_t at = json.find("</"); at != std::string::npos; at = json.find("</", at + 3))
    json.replace(at, 2, "<\\/");
  return json;
}

void fillIn(std::string& page, const std::string& marker, const std::string& text) {
  const size_t at = page.find(marker);
  // The template is built into the program, so a missing marker is a programming error and not a
  // runtime one.
  if (at == std::string::npos) throw std::logic_error("the report page lacks " + marker);
  page.replace(at, marker.size(), text);
}

// Each method's colour and line, those of the PNG plots.
nlohmann::json styleData(const std::vector<std::string>& methods) {
  nlohmann::json styles = nlohmann::json::object();
  for (const std::string& method : methods) {
    const MethodStyle style = methodStyle(method);
    styles[method] = {{"colour", style.colour}, {"dashed", style.dashed}, {"judged", style.judged}};
  }
  return styles;
}

}  // namespace

void writeReportPage(const std::string& outDir, const ReportPageContent& content) {
  // The digest is held by pointer: it must not be null and must outlive this call.
  const ResultsDigest& digest = *content.digest;
  const nlohmann::json data = {
      {"methods", digest.methods},
      {"styles", styleData(digest.methods)},
      {"scales", digest.scales},
      {"series", reportSeries(outDir + "/results.csv", digest.methods, digest.scales)},
      {"summary", summaryData(digest)},
      {"views", viewData(content)},
  };
  std::string page = kReportPageHtml;
  // The data goes in last, so that no marker is looked for inside it.
  fillIn(page, "/*STYLE*/", kReportPageStyle);
  fillIn(page, "/*SCRIPT*/", kReportPageScript);
  // Input names may hold bytes that are not valid UTF-8; the replace handler substitutes them
  // where the default one would throw.
  fillIn(page, "/*DATA*/",
         scriptSafe(data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  writeFileAtomically(outDir + "/report.html", page);
}
