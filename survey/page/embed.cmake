cmake_policy(SET CMP0007 NEW)
# Writes OUTPUT, a C++ source that holds the page's files HTML, STYLE and
# SCRIPT as string constants of hexadecimal escapes, so that no character of
# theirs needs quoting.
set(source "// Made at build time from survey/page; edit those files instead.\n")
foreach(pair "kReportPageHtml;${HTML}" "kReportPageStyle;${STYLE}" "kReportPageScript;${SCRIPT}")
  list(GET pair 0 name)
  list(GET pair 1 path)
  file(READ "${path}" bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${bytes}")
  string(APPEND source "extern const char ${name}[];\nconst char ${name}[] = \"${bytes}\";\n")
endforeach()
file(WRITE "${OUTPUT}.part" "${source}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
