#!/usr/bin/env bash
# scripts/check-doc-links on the project's own pages, and on a copy with a
# broken link and a broken image that it must report.
#   check_doc_links_test.sh CHECK_SCRIPT PROJECT_ROOT
set -euo pipefail
check=$(realpath "$1")
root=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$root" || fail "the project's own pages have broken links"

mkdir -p "$work/docs"
cp "$root/README.md" "$work/README.md"
printf '%s\n' '# Page' 'See [the guide](guide.md#start) and ![a plot](../docs/plot.png).' \
  '`[not a link](nowhere.md)`' > "$work/docs/page.md"
touch "$work/docs/guide.md"
if "$check" "$work" 2>"$work/errors"; then fail "broken README links were not reported"; fi
grep -q "README.md: broken link docs/screenshot.png" "$work/errors" || fail "missing image not named"
grep -q "docs/page.md: broken link ../docs/plot.png" "$work/errors" || fail "missing page image not named"
if grep -q "guide.md\|nowhere.md" "$work/errors"; then fail "a good link or a code span was reported"; fi
echo "check-doc-links: passed"
