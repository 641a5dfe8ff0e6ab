#!/usr/bin/env bash
# The downloads are reproducible and complete: scripts/release.sh runs twice,
# from copies of the commit in two different folders, minutes apart, the
# second with another umask and on tmpfs where it can; both give the same SHA-256 for the zip, its
# Quellmark.exe and the tarball. Each package holds exactly its files, with
# fixed modes, owners and times, both programs carry their hardening, and
# Quellmark.exe from the zip starts into its window under Wine, closes, and
# writes Quellmark.ini beside itself.
#
# Usage: tests/release/check-release.sh [WORK_FOLDER]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here=$root/tests/release
cd "$root"
work=${1:-$root/build/release-check}
rm -rf "$work/first" "$work/second" "$work/unpacked"
mkdir -p "$work"

failures=0
fail() {
    echo "check-release: $*" >&2
    failures=$((failures + 1))
}

# Wine and the cross-compiler start Quellmark.exe; the rest reads the packages.
bash scripts/install-deps.sh windows python3 unzip >&2

version=$(sed -n 's/^project(Quellmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=Quellmark-$version-win64.zip
tarball=quellmark-$version-linux-x86_64.tar.gz
epoch=$(git log -1 --format=%ct)

bash scripts/release.sh "$work/first"
# Elsewhere and later: under a longer path, so that no offset of a path can
# hide, and on tmpfs where there is room, whose folders list their files in
# another order than a disk's file system does.
elsewhere=$work/elsewhere/a/longer/path
if [[ -w /dev/shm ]] && [[ $(df -P -k /dev/shm | awk 'NR == 2 { print $4 }') -gt 2097152 ]]; then
    elsewhere=$(mktemp -d /dev/shm/quellmark-release-check-XXXXXX)/a/longer/path
fi
echo "check-release: the second build runs in $elsewhere"
mkdir -p "$elsewhere"
(umask 077 && TMPDIR=$elsewhere bash scripts/release.sh "$work/second")
[[ $elsewhere != /dev/shm/* ]] || rm -rf "${elsewhere%/a/longer/path}"

(cd "$work/first" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not check against its own packages"

exe_sum() {
    unzip -p "$1" Quellmark.exe | sha256sum | cut -d' ' -f1
}
for build in first second; do
    echo "$build build:"
    sed 's/^/    /' "$work/$build/SHA256SUMS"
    echo "    $(exe_sum "$work/$build/$zip")  Quellmark.exe in $zip"
done
if ! cmp -s "$work/first/SHA256SUMS" "$work/second/SHA256SUMS"; then
    fail "the two builds differ (diffoscope $work/first/$zip $work/second/$zip shows how)"
fi
[[ $(exe_sum "$work/first/$zip") == "$(exe_sum "$work/second/$zip")" ]] ||
    fail "Quellmark.exe differs between the two builds"

# Exactly these entries in this order: name, mode, owner/group, time. A zip
# keeps times in two-second steps.
expected_zip=$(printf '%s 100644 0/0 %s\n%s 100755 0/0 %s\n%s 100644 0/0 %s\n' \
    LICENSE $((epoch - epoch % 2)) Quellmark.exe $((epoch - epoch % 2)) README.txt $((epoch - epoch % 2)))
folder=${tarball%.tar.gz}
expected_tarball=$(for entry in LICENSE:644 README:644 add-to-menu:755 quellmark:755 quellmark.desktop:644 quellmark.png:644; do
    echo "$folder/${entry%:*} 100${entry#*:} 0/0 $epoch"
done)
for build in first second; do
    actual=$(python3 "$here/package_entries.py" "$work/$build/$zip")
    [[ $actual == "$expected_zip" ]] ||
        fail "$build $zip holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected_zip"
    actual=$(python3 "$here/package_entries.py" "$work/$build/$tarball")
    [[ $actual == "$expected_tarball" ]] ||
        fail "$build $tarball holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected_tarball"
done

# The files themselves are what they claim to be.
unpacked=$work/unpacked
mkdir -p "$unpacked"
unzip -q "$work/first/$zip" -d "$unpacked/windows"
tar -xzf "$work/first/$tarball" -C "$unpacked"
[[ $(head -c 2 "$unpacked/windows/Quellmark.exe") == MZ ]] || fail "Quellmark.exe is not a Windows program"
[[ $(head -c 4 "$unpacked/$folder/quellmark" | tail -c 3) == ELF ]] || fail "quellmark is not a Linux program"
grep -q $'\r$' "$unpacked/windows/README.txt" || fail "README.txt lacks Windows line ends"
bash "$here/check-hardening.sh" "$unpacked/$folder/quellmark" "$unpacked/windows/Quellmark.exe" ||
    fail "a shipped program lacks hardening it is built with (above)"
for license in "$unpacked/windows/LICENSE" "$unpacked/$folder/LICENSE"; do
    cmp -s "$license" LICENSE || fail "$license is not the project's LICENSE"
done

# Quellmark.exe from the zip, started under Wine in a prefix of its own with
# the null display driver, shows its window and ends when it is closed.
mingw=x86_64-w64-mingw32-g++-posix
"$mingw" -std=c++20 -O1 -municode -static -s -o "$work/ShownAndClosed.exe" "$here/../support/ShownAndClosed.cpp"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 DISPLAY= WAYLAND_DISPLAY=
program="Z:${unpacked//\//\\}\\windows\\Quellmark.exe"
if ! sh cmake/wine-window-test.sh "$work/wine" 96 "$work/ShownAndClosed.exe" "$program"; then
    fail "Quellmark.exe from $zip did not start into its window and close under Wine"
fi
printf '\xef\xbb\xbf[Quellmark]\r\nExit=\r\nExec=\r\nConf=\r\n\r\n' >"$work/expected.ini"
cmp -s "$unpacked/windows/Quellmark.ini" "$work/expected.ini" ||
    fail "Quellmark.exe from $zip wrote no fresh Quellmark.ini beside itself"
WINEPREFIX=$work/wine wineserver -w

if [[ $failures -ne 0 ]]; then
    echo "check-release: $failures check(s) failed" >&2
    exit 1
fi
echo "check-release: both builds gave the same bytes; the packages hold exactly their files; Quellmark.exe starts"
