#!/usr/bin/env bash
# Installs what the build and the tests need; quiet and quick when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  # native host
  cmake g++ pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev
  googletest libgmock-dev libx11-dev
  # browser and desktop tests
  chromium xvfb xauth x11-utils xdotool
  # fixture makers and output checkers
  poppler-utils qpdf libimage-exiftool-perl libheif-examples img2pdf imagemagick
  groff ghostscript python3-reportlab
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

need_node="20.19.0"
if ! command -v node >/dev/null || ! node -e "
  const [a,b,c]=process.versions.node.split('.').map(Number), [x,y,z]='$need_node'.split('.').map(Number);
  process.exit(a>x||(a==x&&(b>y||(b==y&&c>=z)))?0:1)"; then
  echo "setup: Node.js $need_node or newer (with npm) is required; found $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi

lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.velmora-lock-sha256
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  echo "$lock_sum" > "$stamp"
fi
