// The report page's own files (survey/page), built into the program so
// that it writes report.html wherever it runs.
#pragma once

extern const char kReportPageHtml[];
extern const char kReportPageStyle[];
extern const char kReportPageScript[];
