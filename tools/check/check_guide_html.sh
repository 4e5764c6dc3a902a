#!/usr/bin/env bash
# The rendered guide as a teacher sees it: opens GUIDE.html in Debian's chromium (headless)
# and checks that every picture loaded (naturalWidth > 0), that every heading of the Markdown
# source stands in the page as a heading, with its Japanese text, and that every link inside
# the page finds its heading.
#   check_guide_html.sh GUIDE.html GUIDE.md [SCREENSHOT.png]
# Exit status 77 (skipped) without chromium.
set -euo pipefail
html="$1" md="$2" shot="${3:-}"
command -v chromium >/dev/null || { echo "chromium is not installed: skipped"; exit 77; }
[ -f "$html" ] || { echo "no $html"; exit 1; }

# The page is opened from a scratch copy with a small script at its end, beside a link to the
# guide's own images/ folder, so the pictures load by the same relative paths.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$(cd "$(dirname "$html")" && pwd)/images" "$work/images"
sed '/<\/body>/d; /<\/html>/d' "$html" >"$work/guide.html"
cat >>"$work/guide.html" <<'JS'
<script>
window.addEventListener("load", function () {
  var lines = [];
  document.querySelectorAll("img").forEach(function (img) {
    lines.push((img.complete && img.naturalWidth > 0 ? "IMG-OK " : "IMG-BAD ") +
               img.getAttribute("src") + " " + img.naturalWidth + "x" + img.naturalHeight);
  });
  document.querySelectorAll("h1, h2, h3").forEach(function (h) {
    lines.push("HEADING " + h.textContent.replace(/\s+/g, " ").trim());
  });
  document.querySelectorAll('a[href^="#"]').forEach(function (a) {
    var id = decodeURIComponent(a.getAttribute("href").slice(1));
    if (!document.getElementById(id)) lines.push("LINK-BAD " + a.getAttribute("href"));
  });
  var pre = document.createElement("pre");
  pre.id = "momiro-check";
  pre.textContent = "\n" + lines.join("\n") + "\n";
  document.body.appendChild(pre);
});
</script>
</body>
</html>
JS

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --user-data-dir="$work/profile" --virtual-time-budget=5000)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)  # chromium refuses root without it
timeout 120 chromium "${flags[@]}" --dump-dom "file://$work/guide.html" 2>/dev/null >"$work/dom.html" || true
if [ -n "$shot" ]; then
  timeout 120 chromium "${flags[@]}" --window-size=1000,1400 --screenshot="$shot" "file://$work/guide.html" \
    >/dev/null 2>&1 || true
fi
report=$(sed -n '/<pre id="momiro-check">/,/<\/pre>/p' "$work/dom.html")
[ -n "$report" ] || { echo "chromium showed no page (its DOM has no check report)"; exit 1; }

fail=0
images=$(grep -c '^IMG-OK ' <<<"$report" || true)
wanted=$(grep -c '!\[' "$md" || true)
if grep '^IMG-BAD ' <<<"$report"; then fail=1; fi
if [ "$images" -ne "$wanted" ]; then echo "pictures loaded: $images, in the guide: $wanted"; fail=1; fi
if grep '^LINK-BAD ' <<<"$report"; then fail=1; fi
# Each heading of the source (levels 1 to 3, without its Markdown code marks), in the page.
while IFS= read -r heading; do
  grep -qxF "HEADING $heading" <<<"$report" || { echo "heading missing in the page: $heading"; fail=1; }
done < <(sed -n 's/^#\{1,3\} //p' "$md" | sed 's/`//g')
[ "$fail" -eq 0 ] || exit 1
echo "guide: $images pictures loaded, $(grep -c '^HEADING ' <<<"$report") headings, every link inside the page found"
