#!/usr/bin/env bash
# Builds the downloads of the checked-out commit from a clean copy of it:
# Quellmark-<version>-win64.zip, quellmark-<version>-linux-x86_64.tar.gz and
# SHA256SUMS, into one folder. The same commit gives the same bytes wherever
# and whenever this runs.
#
# Usage: scripts/release.sh [OUTPUT_FOLDER]   (default: build/packages)
#
# Only what is committed goes in: the commit is exported into a new folder
# and built there, so neither uncommitted changes nor old build folders can
# reach the packages. Its time (SOURCE_DATE_EPOCH) dates every entry.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
output=${1:-build/packages}

if ! commit=$(git rev-parse --verify HEAD 2>/dev/null); then
    echo "release.sh: $root is not a git checkout with a commit; the packages are built from a commit" >&2
    exit 1
fi
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "release.sh: note: uncommitted changes are not in the packages; they are built from $commit" >&2
fi

packer=()
extra=()
if [[ $(id -u) -ne 0 ]]; then
    # Archive entries carry the packer's owner; under fakeroot that is root,
    # as for a build run as root.
    packer=(fakeroot)
    extra=(fakeroot)
fi
bash scripts/install-deps.sh build windows "${extra[@]}" >&2

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
# The compilers' messages and sorting must not depend on the builder.
export LC_ALL=C.UTF-8 TZ=UTC

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-release-XXXXXX")
trap 'rm -rf "$work"' EXIT
git archive --format=tar "$commit" | tar -x -C "$work"

version=$(sed -n 's/^project(Quellmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages=("Quellmark-$version-win64.zip" "quellmark-$version-linux-x86_64.tar.gz")
for platform in windows linux; do
    (
        cd "$work"
        cmake --preset "package-$platform" >&2
        cmake --build --preset "package-$platform" --target all >&2
        "${packer[@]}" cmake --build --preset "package-$platform" --target package >&2
    )
done

mkdir -p "$work/out"
for package in "${packages[@]}"; do
    built=$(find "$work/build" -path '*/_CPack_Packages' -prune -o -name "$package" -print)
    [[ -f $built ]] || { echo "release.sh: the build did not produce $package" >&2; exit 1; }
    cp "$built" "$work/out/"
done
(cd "$work/out" && sha256sum "${packages[@]}" >SHA256SUMS)

# Into the output folder under temporary names first, so that a failed copy
# leaves no half-written file under a real name.
mkdir -p "$output"
for file in "${packages[@]}" SHA256SUMS; do
    cp "$work/out/$file" "$output/.$file.new"
done
for file in "${packages[@]}" SHA256SUMS; do
    mv -f "$output/.$file.new" "$output/$file"
done

echo "Packages of $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH) in $output:" >&2
cat "$output/SHA256SUMS"
