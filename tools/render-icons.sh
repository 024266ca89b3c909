#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the application icon's artwork (res/icons/app-icon.svg) to the PNG sizes the program
# embeds (256, 48, 32 and 16 pixels) and the 128 pixels the desktop's icon theme also takes.
set -eu
icons="$(cd "$(dirname "$0")/../res/icons" && pwd)"
for size in 256 128 48 32 16; do
    rsvg-convert -w "$size" -h "$size" "$icons/app-icon.svg" -o "$icons/app-icon-$size.png"
done
