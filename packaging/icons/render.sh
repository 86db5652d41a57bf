#!/usr/bin/env bash
# Renders the hand-drawn SVG icons into the PNG sizes the desktop themes use.
# Run after changing an SVG and commit the PNGs (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  for name in tarnwick vendal morvane; do
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "${size}x${size}/$name.png"
  done
done
