#!/bin/sh
# Quellmark.exe is one small file that needs no DLL but Windows' own.
# Usage: program-file.sh OBJDUMP PROGRAM
objdump=$1
program=$2
size=$(wc -c <"$program") || exit 1
echo "size: $size bytes"
status=0
# Room for Tor's check and the stack protector, and still one small file.
if [ "$size" -ge 1310720 ]; then
    echo "larger than 1.25 MiB" >&2
    status=1
fi
# An objdump that fails, or reads no import table, would pass every check below.
headers=$("$objdump" -p "$program") || { echo "objdump could not read $program" >&2; exit 1; }
dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
if ! printf '%s\n' "$dlls" | grep -qix 'kernel32.dll'; then
    echo "no import of KERNEL32.dll found: the import list was not read" >&2
    exit 1
fi
for dll in $dlls; do
    echo "imports: $dll"
    case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
        # advapi32: the stack protector seeds its guard from the system's random numbers.
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | shell32.dll | msvcrt.dll | advapi32.dll) ;;
        *) echo "not a DLL of Windows: $dll" >&2; status=1 ;;
    esac
done
exit $status
