#!/usr/bin/env bash
# Builds every package from a clean tree and checks what it ships: each
# archive holds exactly the expected files, the .deb satisfies lintian and
# installs a manual page that man shows, the program installed from each
# converts the bundled sample into the dump shipped beside it, and a second
# build from another clone, under another umask and at another time, gives
# byte-identical packages. Needs what .ci/test-windows.sh needs, dpkg-dev
# and file (for the .deb's dependencies), unzip and icoutils (to read the
# version resource), lintian and man-db.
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

docs="share/doc/actionname2txt/README.md share/doc/actionname2txt/file-format.md
      share/doc/actionname2txt/copyright share/doc/actionname2txt/changelog.gz
      share/doc/actionname2txt/examples/actionname-e.dat
      share/doc/actionname2txt/examples/actionname-e.txt
      share/man/man1/actionname2txt.1.gz share/lintian/overrides/actionname2txt"

# Builds the three package presets in the tree $1 under umask $2, with what
# they print in the log $3.
build_packages() {
  local tree=$1 mask=$2 log=$3 preset
  for preset in package package-windows-x86 package-windows-x64; do
    (cd "$tree" && umask "$mask" && cmake --workflow --preset "$preset") >>"$log" 2>&1 ||
      { cat "$log"; exit 1; }
  done
}

echo "== building the packages"
build_packages . 022 "$scratch/package.log"

echo "== Linux: .tar.gz and .deb"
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
lintian --pedantic -I -E "$deb" >"$scratch/lintian" 2>&1 || true
if grep -E '^(E|W):|binary-has-unneeded-section|hardening-no-' "$scratch/lintian"; then
  echo "lintian finds fault with $deb"
  exit 1
fi
dpkg -i "$deb" >/dev/null
# man finds the installed page, which is then shown from its file: man may
# hold a formatted copy from an earlier install, and the page's time stamp
# (SOURCE_DATE_EPOCH) never makes that copy look stale. The footer names the
# version that the build gave the page.
page=$(man -w actionname2txt 2>/dev/null) &&
  man -P cat -l "$page" 2>/dev/null | grep -q "^actionname2txt $version .*ACTIONNAME2TXT(1)\$" ||
  { echo "man actionname2txt shows no manual page of version $version after installing $deb"; exit 1; }
dpkg -r actionname2txt >/dev/null
echo "$tarball and $deb hold what they should; lintian is content; the installed program converts the sample, and man shows its page of version $version"

declare -A system=([x86]=win32 [x64]=win64)
for arch in x86 x64; do
  echo "== Windows $arch: .zip"
  name=actionname2txt-$version-${system[$arch]}
  zip=dist/$name.zip
  unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$name/||" |
    same_files "$zip" "actionname2txt.exe README.md LICENSE examples/actionname-e.dat examples/actionname-e.txt"
  unzip -q "$zip" -d "$scratch/$arch"
  exe=$scratch/$arch/$name/actionname2txt.exe
  file_version=$(wrestool -x --raw --type=version "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
                 tr -c '[:print:]' '\n' | grep -A2 '^FileVersion$' | grep -m1 '^[0-9]')
  [ "$file_version" = "$version" ] ||
    { echo "$zip: FileVersion is '$file_version', not $version"; exit 1; }
  # The zipped dump is the Windows program's, in code page 1252 as Wine runs
  # it: the zipped program must make exactly that of the zipped sample.
  export WINEPREFIX=$scratch/prefix-$arch
  WINEARCH=${system[$arch]} wineboot -i >/dev/null 2>&1 || true
  converts_sample "$scratch/$arch/$name/examples/actionname-e.txt" wine "$exe"
  wineserver -k 2>/dev/null || true
  unset WINEPREFIX
  echo "$zip holds what it should, FileVersion $file_version; its program makes its dump of its sample"
done

echo "== the same packages from another clone, under umask 077"
git clone -q . "$scratch/second"
build_packages "$scratch/second" 077 "$scratch/second.log"
for package in "$tarball" "$deb" dist/actionname2txt-$version-win32.zip dist/actionname2txt-$version-win64.zip; do
  first=$(sha256sum <"$package")
  second=$(sha256sum <"$scratch/second/$package")
  [ "$first" = "$second" ] || { echo "$package differs between the two builds"; exit 1; }
  echo "$package: ${first%% *} both times"
done
