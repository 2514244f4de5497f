#!/usr/bin/env bash
# Sets everything up, builds, and runs Velmora Studio: the desktop window when a display is
# present, otherwise the same front end served on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-env.sh
npm run --silent build >/dev/null

host_binary=build/native/velmora-studio
if [ -f native/CMakeLists.txt ]; then
  cmake -S native -B build/native -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/native -j"$(nproc)" --target velmora-studio >/dev/null
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host_binary" ]; then
  exec "$host_binary"
fi
echo "No display (or no desktop host): serving the front end."
exec npx vite preview --host 127.0.0.1 --port "${PORT:-4173}" --strictPort
