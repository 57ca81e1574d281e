#!/usr/bin/env bash
# Builds every package from a clean tree and checks what it ships: each
# archive holds exactly the expected files, and the program installed from
# it converts the bundled sample as the tested program does. Needs what
# tools/test-windows.sh needs, its Windows builds made first (the zips are
# held against them), dpkg-dev and file (for the .deb's dependencies),
# unzip and icoutils (to read the version resource).
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
version=$(sed -n 's/^project(actionname2txt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf dist build-package build-package-windows-x86 build-package-windows-x64

# Compares the file list on standard input, sorted, with the expected one.
same_files() {
  local what=$1 expected=$2
  if ! diff <(sort) <(printf '%s\n' $expected | sort) >"$scratch/diff"; then
    echo "$what does not hold the expected files:"
    cat "$scratch/diff"
    exit 1
  fi
}

# Runs the program given by $@ on the bundled sample in a fresh directory and
# prints the directory; the program must print nothing.
run_on_sample() {
  local dir
  dir=$(mktemp -d "$scratch/run-XXXXXX")
  cp examples/actionname-e.dat "$dir/"
  (cd "$dir" && "$@" >"$dir/out" 2>"$dir/err")
  if [ -s "$dir/out" ] || [ -s "$dir/err" ]; then
    echo "$* printed something on the sample" >&2
    cat "$dir/out" "$dir/err" >&2
    exit 1
  fi
  echo "$dir"
}

# Compares the dump that the program given by $2... makes of the sample with $1.
converts_sample() {
  local expected=$1 dir
  shift
  dir=$(run_on_sample "$@")
  cmp -s "$dir/actionname-e.txt" "$expected" || { echo "$* did not convert the sample as expected"; exit 1; }
}

docs="share/doc/actionname2txt/README.md share/doc/actionname2txt/examples/actionname-e.dat
      share/doc/actionname2txt/examples/actionname-e.txt"

echo "== Linux: .tar.gz and .deb"
cmake --workflow --preset package >"$scratch/package.log" 2>&1 || { cat "$scratch/package.log"; exit 1; }
tarball=dist/actionname2txt-$version-Linux.tar.gz
deb=dist/actionname2txt_${version}_amd64.deb
tar tzf "$tarball" | grep -v '/$' | sed "s|^actionname2txt-$version-Linux/||" |
  same_files "$tarball" "bin/actionname2txt $docs"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' |
  same_files "$deb" "bin/actionname2txt $docs"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "$deb names no dependencies"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
if file "$scratch/root/usr/bin/actionname2txt" | grep -q 'not stripped'; then
  echo "the packaged program is not stripped"
  exit 1
fi
converts_sample examples/actionname-e.txt "$scratch/root/usr/bin/actionname2txt"
echo "$tarball and $deb hold what they should; the installed program converts the sample"

declare -A system=([x86]=win32 [x64]=win64)
for arch in x86 x64; do
  echo "== Windows $arch: .zip"
  preset=package-windows-$arch
  cmake --workflow --preset "$preset" >"$scratch/$preset.log" 2>&1 ||
    { cat "$scratch/$preset.log"; exit 1; }
  name=actionname2txt-$version-${system[$arch]}
  zip=dist/$name.zip
  unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$name/||" |
    same_files "$zip" "actionname2txt.exe README.md examples/actionname-e.dat examples/actionname-e.txt"
  unzip -q "$zip" -d "$scratch/$arch"
  exe=$scratch/$arch/$name/actionname2txt.exe
  file_version=$(wrestool -x --raw --type=version "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
                 tr -c '[:print:]' '\n' | grep -A2 '^FileVersion$' | grep -m1 '^[0-9]')
  [ "$file_version" = "$version" ] ||
    { echo "$zip: FileVersion is '$file_version', not $version"; exit 1; }
  # The dump's commands are in code page 1252 here, not the bundled dump's
  # UTF-8: the tested program of the same build makes the reference.
  export WINEPREFIX=$scratch/prefix-$arch
  WINEARCH=${system[$arch]} wineboot -i >/dev/null 2>&1 || true
  reference=$(run_on_sample wine "$PWD/build-windows-$arch/actionname2txt.exe")
  converts_sample "$reference/actionname-e.txt" wine "$exe"
  wineserver -k 2>/dev/null || true
  unset WINEPREFIX
  echo "$zip holds what it should, FileVersion $file_version; its program converts the sample"
done
