#!/usr/bin/env bash
# Builds the 32-bit and the 64-bit Windows program with MinGW-w64 and runs
# their unit and end-to-end tests under Wine, each in a fresh Wine prefix
# (32-bit programs in a 32-bit prefix), then the 64-bit program's long test. Needs g++-mingw-w64-i686,
# g++-mingw-w64-x86-64, wine, wine64 and wine32 (see .ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all

scratch=$(mktemp -d)
chmod 755 "$scratch"
# Each prefix's wineserver lingers a few seconds after the last program;
# stop them before the prefixes go. Cleaning up never changes the status.
cleanup() {
  for prefix in "$scratch"/windows-* "$scratch"/nobody-*/prefix; do
    [ -d "$prefix" ] || continue
    owner=$(stat -c %U "$prefix")
    runuser -u "$owner" -- env WINEPREFIX="$prefix" wineserver -k 2>/dev/null ||
      WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  rm -rf "$scratch" 2>/dev/null || true
}
trap cleanup EXIT

declare -A wine_arch=([windows-x86]=win32 [windows-x64]=win64)

for preset in windows-x86 windows-x64; do
  echo "== $preset"
  WINEPREFIX=$scratch/$preset WINEARCH=${wine_arch[$preset]} wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$scratch/$preset WINEARCH=${wine_arch[$preset]} cmake --workflow --preset "$preset"
done

# A command whose text passes 2 GiB, in the 64-bit program alone: about
# 70 s, 4 GiB of files (removed after it) and 4 GiB of memory.
echo "== windows-x64 long tests"
WINEPREFIX=$scratch/windows-x64 WINEARCH=win64 \
  ctest --test-dir build-windows-x64 --label-regex long --output-on-failure

# Wine run by root writes even read-only files, so that case is skipped
# above; the end-to-end tests run once more as a user without root's rights.
if [ "$(id -u)" = 0 ]; then
  for preset in windows-x86 windows-x64; do
    echo "== $preset end-to-end tests as nobody"
    home=$scratch/nobody-$preset
    mkdir -p "$home/tests"
    cp "build-$preset/actionname2txt.exe" "$home/"
    cp "build-$preset/tests/e2e_tests.exe" "$home/tests/"
    chown -R nobody "$home"
    runuser -u nobody -- env HOME="$home" WINEPREFIX="$home/prefix" \
      WINEARCH="${wine_arch[$preset]}" WINEDEBUG=-all \
      sh -c 'wineboot -i >/dev/null 2>&1; wine "$1/tests/e2e_tests.exe" --gtest_brief=1; status=$?
             wineserver -w; exit $status' sh "$home"
  done
fi
