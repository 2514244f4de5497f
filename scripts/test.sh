#!/usr/bin/env bash
# Sets everything up, builds, and runs every suite: lint and types, Vitest, the browser tests
# and CTest. Ends with one line "N passed, N failed" summed over all suites.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
source scripts/node-env.sh

reports=build/test-reports
rm -rf "$reports" && mkdir -p "$reports"
record() { echo "$1 $2 $3" >> "$reports/counts"; }   # suite passed failed
# Each suite's wall time, for the summary.
began=$SECONDS
timed() { echo "$1 $((SECONDS - began))" >> "$reports/seconds"; began=$SECONDS; }

echo "== lint and types"
# The road check, ESLint and Prettier for the front end, tsc, clang-format (.clang-format) for
# the native C++.
if node scripts/check-imports.mjs >/dev/null && npx eslint . && npx prettier --check . --log-level warn &&
   npx tsc --noEmit && npm run -s lint:native; then
  record lint 1 0
else
  record lint 0 1
fi
timed lint

echo "== unit tests (Vitest)"
npx vitest run --reporter=default --reporter=json --outputFile.json="$reports/vitest.json"
node scripts/vitest-counts.mjs unit "$reports/vitest.json" >> "$reports/counts"
timed unit

echo "== production build"
if npm run --silent build; then
  record build 1 0
  timed build
  echo "== browser tests (Playwright in Chromium)"
  npx vitest run --config vitest.e2e.config.ts --reporter=default --reporter=json \
    --outputFile.json="$reports/e2e.json"
  node scripts/vitest-counts.mjs e2e "$reports/e2e.json" >> "$reports/counts"
  timed e2e
else
  record build 0 1
fi

if [ -f native/CMakeLists.txt ]; then
  echo "== native host (CMake, CTest)"
  if cmake -S native -B build/native -DCMAKE_BUILD_TYPE=Release >/dev/null &&
     cmake --build build/native -j"$(nproc)"; then
    # -noreset: by default the X server resets when its last client leaves, and a window
    # opening in that instant is dropped ("failed to open the display"). The desktop tests
    # take the display one at a time, so that instant comes between every two of them.
    xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
      ctest --test-dir build/native --output-on-failure -j"$(( $(nproc) < 4 ? $(nproc) : 4 ))" |
      tee "$reports/ctest.txt"
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$reports/ctest.txt" | tail -1)
    if [ -n "$line" ]; then
      failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
      total=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
      record ctest $((total - failed)) "$failed"
    else
      record ctest 0 1
    fi
    timed ctest
  else
    record native-build 0 1
  fi
fi

echo "== summary"
passed=0 failed=0
while read -r suite p f; do
  took=$(awk -v s="$suite" '$1 == s { print $2 " s" }' "$reports/seconds" 2>/dev/null)
  printf '  %-12s %5s passed, %s failed  %s\n' "$suite" "$p" "$f" "$took"
  passed=$((passed + p)) failed=$((failed + f))
done < "$reports/counts"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
