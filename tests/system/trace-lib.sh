# Helpers for the system tests: run a program under strace and read back
# what it did. Sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (bash scripts/install-deps.sh test installs it)"
    done
}

# Runs a command under strace, one log per process or thread (PREFIX.<pid>),
# so that no call is split across lines by another process's. Strings come
# out as hex escapes, whole: paths read back exactly, whatever they hold.
# LeakSanitizer cannot work under a tracer, so a sanitizer build skips it.
traced() {
    local prefix=$1 calls=$2
    shift 2
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -ff -qq -xx -s 65536 -e trace="$calls" -e signal=none -o "$prefix" "$@"
}

# Decodes a string strace printed with -xx ("\x2f\x74..." without quotes).
unhex() {
    printf '%b' "$1"
}

# Every successful execve in the logs, one per line: the path, then each
# argument, separated by the unit separator (0x1F).
successful_execs() {
    local prefix=$1 line path args arg out
    local pattern='^execve\("([^"]*)", \[(.*)\], .*\) = 0$'
    local argument='^"([^"]*)"(, )?(.*)$'
    cat -- "$prefix".* | while IFS= read -r line; do
        [[ $line =~ $pattern ]] || continue
        path=${BASH_REMATCH[1]}
        args=${BASH_REMATCH[2]}
        out=$(unhex "$path")
        while [[ $args =~ $argument ]]; do
            arg=${BASH_REMATCH[1]}
            args=${BASH_REMATCH[3]}
            out+=$'\x1f'$(unhex "$arg")
        done
        printf '%s\n' "$out"
    done
}
