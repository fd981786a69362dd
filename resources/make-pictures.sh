#!/usr/bin/env bash
# Renders the program icons and the window's background picture from
# icons/flaschomat.svg. The build uses the committed results; run this again
# only after changing the design.
#
# The background is a PNG, which Qt reads without a plug-in.
set -euo pipefail
cd "$(dirname "$0")"

convert=/usr/bin/convert
design=icons/flaschomat.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick's own SVG renderer (msvg:) gives the same pixels whether or not
# librsvg is installed. Rendering large and scaling down gives smooth edges.
for size in 48 64 128; do
    "$convert" -background none -density 480 "msvg:$design" -resize ${size}x$size \
        -define png:exclude-chunks=date,time PNG32:icons/flaschomat-$size.png
done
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
    -depth 8 PNG24:"$work/background.png"
# It has a few hundred colours: the flat areas, the steps of the faint glow and
# the emblem's smoothed edges. A palette of the 256 most frequent ones keeps the
# glow and the flat areas exact and moves a few hundred edge pixels by a few
# levels at most, with no dithering noise; Qt reads such a picture with a
# fraction of the work an RGB one takes.
"$convert" "$work/background.png" -format %c histogram:info:- | sort -k1,1rn -k2 |
    head -n 256 | sed -E 's/.*(#[0-9A-Fa-f]{6}).*/xc:\1/' >"$work/palette.txt"
mapfile -t palette <"$work/palette.txt"
"$convert" -size 1x1 "${palette[@]}" +append "$work/palette.png"
"$convert" "$work/background.png" +dither -remap "$work/palette.png" \
    -strip -define png:exclude-chunks=date,time PNG8:background.png
