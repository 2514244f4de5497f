#!/usr/bin/env bash
# Renders the bundle icons from the one source drawing, icon.mvg (ImageMagick vector graphics).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 1024x1024 xc:none -draw "$(grep -v "^viewbox" icon.mvg)" "$work/source.png"
render() { convert "$work/source.png" -filter Lanczos -resize "$1x$1" -strip -define png:color-type=6 "PNG32:$2"; }

render 32 32x32.png
render 128 128x128.png
render 256 "128x128@2x.png"
for size in 16 24 32 48 64 256; do render "$size" "$work/ico-$size.png"; done
convert "$work"/ico-{16,24,32,48,64,256}.png icon.ico

# An .icns file is a list of (type, length, data) records after an 8-byte header; the types
# below carry PNG data directly.
for pair in ic11:32 ic12:64 ic07:128 ic13:256 ic08:256 ic09:512 ic10:1024; do
    render "${pair#*:}" "$work/${pair%%:*}.png"
done
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
records = b""
for kind in ["ic11", "ic12", "ic07", "ic13", "ic08", "ic09", "ic10"]:
    data = open(f"{work}/{kind}.png", "rb").read()
    records += kind.encode() + struct.pack(">I", len(data) + 8) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(records) + 8) + records)
PY
