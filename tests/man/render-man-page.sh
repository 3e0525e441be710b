#!/bin/sh
# Renders one manual page as man does, for an 80-column UTF-8 terminal, and
# fails on any warning or error groff gives.
# Usage: render-man-page.sh GROFF PAGE
set -u
warnings=$(LC_ALL=C.UTF-8 "$1" -ww -k -man -Tutf8 -rLL=80n -z "$2" 2>&1)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings" >&2
  exit 1
fi
