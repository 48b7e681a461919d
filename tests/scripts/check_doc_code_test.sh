#!/usr/bin/env bash
# scripts/check-doc-code on the project's own pages, and on pages whose
# blocks are not what their language says: a C++-only function in a C
# block (the implicit declaration), a Python block that raises, JavaScript
# that does not parse, a name no context declares; and a whole C program,
# which it must run.
#   check_doc_code_test.sh CHECK_SCRIPT BUILD_DIR PROJECT_ROOT
set -euo pipefail
check=$(realpath "$1")
build=$(realpath "$2")
root=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$build" "$root" || fail "the project's own code blocks do not all compile or run"

mkdir -p "$work/docs"
cat >"$work/README.md" <<'MD'
# Broken
<!-- with: uint8_t* dst = 0; const uint8_t* src = 0; -->
```c
bresenhamScalePlane(dst, src, 4, 4, 2, 2, 0.5f);
```
```python
import bresenham_scaler
bresenham_scaler.scale(None, (2, 2))
```
```js
const x = ;
```
```c
int code = bresenhamScalePixels(nowhere, 4, 0, 4, 1, 1, 1, 1, 1, 0.5f);
```
MD
cat >"$work/docs/whole.md" <<'MD'
# A whole program that fails when run
```c
#include <bresenham_scaler.h>
#include <stdio.h>
int main(void) { printf("ran %s\n", bresenhamScalerVersion()); return 3; }
```
And a good fragment:
<!-- with: #include <stdio.h> -->
```c
puts(bresenhamScalerVersion());
```
MD
if "$check" "$build" "$work" 2>"$work/errors"; then fail "broken blocks were not reported"; fi
for expected in "README.md:3: this c block" "implicit declaration of function 'bresenhamScalePlane'" \
                "README.md:6: this python block does not run" "TypeError" \
                "README.md:10: this js block does not parse" \
                "README.md:13: this c block" "'nowhere' undeclared" \
                "docs/whole.md:2: this c block" "ran "; do
  grep -qF -- "$expected" "$work/errors" || { cat "$work/errors" >&2; fail "no '$expected'"; }
done
if grep -q "docs/whole.md:9" "$work/errors"; then fail "a good fragment was reported"; fi
echo "check-doc-code: passed"
