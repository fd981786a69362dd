#!/usr/bin/env bash
# Renders the program icons and the window's background picture from
# icons/flaschomat.svg. The build uses the committed results; run this again
# only after changing the design.
#
# The background must stay a baseline (not progressive) JFIF stream of about
# 10 KB: the quality below was tuned for that.
set -euo pipefail
cd "$(dirname "$0")"

convert=/usr/bin/convert
design=icons/flaschomat.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick's own SVG renderer (msvg:) gives the same pixels whether or not
# librsvg is installed. Rendering large and scaling down gives smooth edges.
"$convert" -background none -density 480 "msvg:$design" -resize 48x48 PNG32:icons/flaschomat-48.png
"$convert" -background none -density 480 "msvg:$design" -resize 32x32 -colors 16 PNG8:icons/flaschomat-32.png

# Background: the emblem in a ring of dots over a faint warm glow, then washed
# out towards white so that black text stays readable on it.
"$convert" -background none -density 480 "msvg:$design" -resize 248x248 "$work/emblem.png"
dots=$(awk 'BEGIN {
    for (i = 0; i < 32; i++) {
        a = 2 * 3.14159265358979 * i / 32
        x = 150 + 138 * cos(a); y = 150 + 138 * sin(a)
        printf "circle %.1f,%.1f %.1f,%.1f\n", x, y, x + 3.5, y
    }
}')
"$convert" -size 300x300 radial-gradient:'#fff3c4'-white \
    -fill '#d9a53a' -draw "$dots" \
    "$work/emblem.png" -gravity center -composite \
    -fill white -colorize 70% \
    -strip -interlace none -sampling-factor 4:2:0 -quality 93 \
    JPEG:background.jpg

# Tiny pictures for the decoder's tests: a grayscale JPEG it decodes ...
"$convert" -size 16x8 gradient:black-white -colorspace Gray -strip -interlace none \
    -quality 90 JPEG:../tests/media/gray-16x8.jpg
# ... and a CMYK one, which it turns down.
"$convert" -size 16x8 gradient:red-blue -colorspace CMYK -strip -interlace none \
    -quality 90 JPEG:../tests/media/cmyk-16x8.jpg
