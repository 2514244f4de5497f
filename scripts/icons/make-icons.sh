#!/usr/bin/env bash
# Renders the web icons in public/ from the one emblem drawing (needs ImageMagick).
# The PNGs are committed; run this again only when the emblem changes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
public="$here/../../public"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

render() { # size out
  convert -background none -density 600 "$here/emblem.svg" -resize "$1x$1" -depth 8 \
    -define png:exclude-chunks=date,time -strip "PNG32:$2"
}
render 32 "$public/favicon.png"
render 180 "$public/apple-touch-icon.png"
render 192 "$public/pwa-192x192.png"
render 512 "$public/pwa-512x512.png"
for s in 32 16 24 48 64 256; do render "$s" "$tmp/$s.png"; done
node "$here/make-ico.mjs" "$public/favicon.ico" "$tmp"/{32,16,24,48,64,256}.png
