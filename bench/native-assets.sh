#!/usr/bin/env bash
# Embedded front end: time to decode and serve every asset once, and the embedded blob beside
# the front-end folder.
#   bash bench/native-assets.sh              the current dist/ (run `npm run build` first)
#   bash bench/native-assets.sh --projected  dist/ plus the libraries the finished front end
#                                            loads on demand (pdf.js and its worker, heic2any),
#                                            taken from node_modules, for a figure at full size
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f dist/index.html ] || { echo "bench: dist/ is missing; run npm run build first" >&2; exit 1; }

folder="$PWD/dist"
if [ "${1:-}" = "--projected" ]; then
  folder="$PWD/bench/out/projected-dist"
  rm -rf "$folder" && mkdir -p "$folder/assets"
  cp -R dist/. "$folder/"
  cp node_modules/pdfjs-dist/build/pdf.worker.min.mjs "$folder/assets/pdf.worker.min.mjs"
  cp node_modules/pdfjs-dist/build/pdf.min.mjs "$folder/assets/pdf.js"
  cp node_modules/heic2any/dist/heic2any.min.js "$folder/assets/heic2any.js"
fi

build=build/bench-native-assets
cmake -S bench/native-assets -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_FRONTEND_DIST="$folder" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
echo "front end: $folder"
"$build/velmora-assets-bench" 30
strip -o "$build/stripped-bench" "$build/velmora-assets-bench"
echo "bench binary with the table: $(stat -c %s "$build/stripped-bench") bytes stripped"
