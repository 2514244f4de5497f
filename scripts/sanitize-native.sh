#!/usr/bin/env bash
# The native tests that need no window, built with AddressSanitizer and UndefinedBehaviorSanitizer
# and run; any report fails the run. Desktop tests are left out: the web engine's own processes
# are not built with the sanitizers.
#   bash scripts/sanitize-native.sh            (build in build/native-sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/native-sanitize
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S native -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=(velmora_host_tests velmora_permissions_tests velmora_assets_tests
  velmora_assets_frontend_tests velmora_assets_odd_names_tests velmora_embedded_tests)
cmake --build "$build" -j4 --target "${targets[@]}"

# Two death tests run only in the ordinary build: the sanitizer's allocator answers a huge
# allocation with its own out-of-memory report instead of the program's handler, and the
# thread test shrinks the address space below what the sanitizer's shadow memory needs.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
skip="StartupDeathTest.AThreadThatCannotBeCreatedEndsWith101:StartupDeathTest.RunningOutOfMemoryAbortsInsteadOf101"
failed=0
for target in "${targets[@]}"; do
  binary=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  echo "== $target"
  if ! "$binary" --gtest_filter="-$skip" --gtest_brief=1; then failed=1; fi
done
if [ "$failed" -ne 0 ]; then
  echo "sanitized native tests: FAILED"
  exit 1
fi
echo "sanitized native tests: clean"
