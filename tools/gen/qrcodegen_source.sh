#!/usr/bin/env bash
# The sources of Debian's QR code library (source package qr-code-generator, whose C++ part
# libqrcodegencpp-dev ships for Linux only as a library), for the Windows build, which
# compiles its two files with mingw-w64. apt-get fetches the package's original tarball with
# a source list and package lists of its own in DIR, so the machine's apt setup is left as it
# is; the C++ files end up in DIR/cpp. Prints DIR/cpp.
# Usage: qrcodegen_source.sh DIR
set -euo pipefail
dir=$(realpath -m "$1")
if [ -f "$dir/cpp/qrcodegen.cpp" ]; then echo "$dir/cpp"; exit 0; fi
mkdir -p "$dir/apt/lists/partial" "$dir/get"
version=$(dpkg-query -W -f '${Version}' libqrcodegencpp-dev 2>/dev/null || true)
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src http://deb.debian.org/debian $codename main" >"$dir/apt/sources.list"
apt=(-q -o Dir::Etc::SourceList="$dir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache="$dir/apt")
apt-get "${apt[@]}" update >&2
# Only the original tarball is needed (the Debian changes do not touch the C++ files).
(cd "$dir/get" && apt-get "${apt[@]}" source --download-only "qr-code-generator${version:+=$version}" >&2 || true)
tarball=$(ls "$dir/get/"qr-code-generator_*.orig.tar.* | head -1)
mkdir -p "$dir/cpp"
tar -xf "$tarball" -C "$dir/cpp" --strip-components=2 --wildcards '*/cpp/qrcodegen.cpp' '*/cpp/qrcodegen.hpp'
[ -f "$dir/cpp/qrcodegen.cpp" ] || { echo "no qrcodegen.cpp in $tarball" >&2; exit 1; }
echo "$dir/cpp"
