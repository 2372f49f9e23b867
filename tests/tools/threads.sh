#!/bin/sh
# iffconvert -j 4 over a batch of pictures, built under ThreadSanitizer: any report of a race
# fails the run, as does a picture left unconverted.
#
#   threads.sh CONVERTER IFFMAKE WORK
set -eu
converter=$1
iffmake=$2
work=$3
rm -rf "$work"
mkdir -p "$work/in"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    "$iffmake" "$work/in/picture$i.iff"
done
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
    "$converter" -q -j 4 "$work"/in/*.iff -o "$work/png"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
    "$converter" -q -j 4 --rows -f bmp "$work"/in/*.iff -o "$work/bmp"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
    "$converter" -j 4 --json "$work"/in/*.iff >"$work/described.json"
written=$(ls "$work/png"/*.png "$work/bmp"/*.bmp | wc -l)
if [ "$written" -ne 24 ]; then
    echo "threads.sh: $written of 24 files written" >&2
    exit 1
fi
