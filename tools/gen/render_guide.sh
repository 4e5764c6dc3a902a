#!/usr/bin/env bash
# Renders the teachers' guide (Markdown, the source) to one HTML file a teacher opens with a
# double click: render_guide.sh docs/guide-ja.md OUT.html. pandoc reads it as GitHub's
# Markdown, so the headings get the same anchors as on GitHub and the guide's table of
# contents links work in both; docs/guide-template.html holds the page's plain style. The
# pictures stay beside it: OUT.html's folder needs the guide's images/ folder.
set -euo pipefail
src="$1" out="$2"
template="$(dirname "$0")/../../docs/guide-template.html"
command -v pandoc >/dev/null || { echo "render_guide.sh: pandoc is not installed (apt-get install pandoc)" >&2; exit 1; }
title=$(sed -n 's/^# //p' "$src" | head -1)
# The template gives the page's language itself; lang is set only to spare pandoc's notice.
pandoc --from gfm+east_asian_line_breaks --to html5 --wrap=none --standalone --template "$template" \
  --metadata pagetitle="$title" --metadata lang=ja --output "$out.tmp" "$src" 2>/dev/null
mv "$out.tmp" "$out"
