#!/usr/bin/env bash
# Renders the PNG sizes that menus and task bars commonly ask for from the scalable icon.
# Run after editing the SVG and commit the results (needs rsvg-convert, package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.beianbatch.BeianBatch
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "$id-$size.png" "$id.svg"
done
