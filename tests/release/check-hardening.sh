#!/usr/bin/env bash
# The shipped programs carry the hardening cmake/Hardening.cmake asks for,
# read from the binaries themselves. Prints what is missing and fails.
#
# Usage: tests/release/check-hardening.sh LINUX_PROGRAM WINDOWS_PROGRAM
set -euo pipefail

linux=$1
windows=$2
missing=0
lack() {
    echo "check-hardening: $1 lacks $2" >&2
    missing=$((missing + 1))
}

header=$(readelf -hW "$linux")
segments=$(readelf -lW "$linux")
dynamic=$(readelf -dW "$linux")
symbols=$(readelf --dyn-syms -W "$linux")
# Debian's start files carry no CET property, so the linker gives the
# program no IBT/SHSTK note whatever it is compiled with: the markers that
# -fcf-protection puts at every function's start show it instead, a few
# hundred at least where a build without has a handful from those files.
markers=$(objdump -d --no-show-raw-insn "$linux" | grep -c $'\tendbr64' || true)
grep -q 'Type: *DYN' <<<"$header" || lack "$linux" "PIE (-fPIE -pie)"
grep -Eq 'GNU_STACK.* RW +0x' <<<"$segments" || lack "$linux" "a stack that cannot execute"
grep -q GNU_RELRO <<<"$segments" || lack "$linux" "RELRO (-Wl,-z,relro)"
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || lack "$linux" "immediate binding (-Wl,-z,now)"
grep -q '__stack_chk_fail' <<<"$symbols" || lack "$linux" "the stack protector (-fstack-protector-strong)"
# _FORTIFY_SOURCE rewrites only calls whose buffer size the compiler knows;
# where the program has none, its binary cannot show the flag either way.
if ! grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$(grep -v __stack_chk_fail <<<"$symbols")"; then
    echo "check-hardening: note: $linux has no fortified libc call to show -D_FORTIFY_SOURCE=2 by" >&2
fi
[[ $markers -ge 200 ]] || lack "$linux" "control-flow protection markers (-fcf-protection; $markers endbr64)"

headers=$(x86_64-w64-mingw32-objdump -p "$windows")
characteristics=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$headers")
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -q "$flag" <<<"$characteristics" || lack "$windows" "$flag"
done
subsystem=$(awk '/^MajorSubsystemVersion/ { print $2 }' <<<"$headers")
[[ ${subsystem:-0} -ge 6 ]] || lack "$windows" "a subsystem version of 6.0 or later (it has ${subsystem:-none})"
# The protector's handler, linked in from libssp; no DLL of it is needed.
grep -aq 'stack smashing detected' "$windows" || lack "$windows" "the stack protector (-fstack-protector-strong)"
if grep -qi 'DLL Name: libssp' <<<"$headers"; then
    lack "$windows" "a statically linked libssp (it imports the DLL)"
fi

[[ $missing -eq 0 ]]
