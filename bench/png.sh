#!/usr/bin/env bash
# PNG output timed beside FFmpeg's: iffconvert (an optimised native build, and iffconvert.exe
# under Wine) at each --compression, and ffmpeg at its default and -compression_level 1 and 9,
# on a 4096 x 4096 photograph-like 24-bit ILBM and a 4096 x 4096 drawing of 14 colours. Each
# figure is the best of REPS runs of the whole program, file to file (under Wine with the start
# of the program and the DLL, shown apart); the last column says whether the PNG's pixels are
# FFmpeg's. Run through scripts/bench --png [REPS].
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-3}"
scripts/install-deps

out=build/png-bench
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" --target iffconvert >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target iffconvert >/dev/null
source scripts/wine-env
scripts/wine-prefix

pictures="$out/pictures"
mkdir -p "$pictures"
if [ ! -f "$pictures/photograph.iff" ]; then
    # A fractal landscape of colour, softened, with a photograph's grain.
    convert -seed 7 -size 4096x4096 plasma:fractal -blur 0x1.5 -attenuate 0.3 \
            +noise Gaussian -depth 8 "$pictures/photograph.ppm"
    ppmtoilbm -24force "$pictures/photograph.ppm" >"$pictures/photograph.iff" 2>/dev/null
    rm "$pictures/photograph.ppm"
fi
if [ ! -f "$pictures/drawing.iff" ]; then
    # Flat shapes and lines on a flat ground, 14 colours, 4 planes.
    convert -size 4096x4096 xc:'#f0e8d0' -fill '#3060a0' -draw "rectangle 200,300 2000,1800" \
            -fill '#c03020' -draw "circle 2800,1200 2800,400" -fill '#208040' \
            -draw "polygon 300,3900 2000,2100 3800,3900" -fill '#202020' -stroke '#202020' \
            -strokewidth 12 -draw "line 0,2000 4095,2100" -draw "line 2000,0 2100,4095" \
            +antialias -colors 16 -depth 8 "$pictures/drawing.ppm"
    ppmtoilbm "$pictures/drawing.ppm" >"$pictures/drawing.iff" 2>/dev/null
    rm "$pictures/drawing.ppm"
fi

# The best of $reps runs of the command, in seconds.
best() {
    local fastest=""
    for _ in $(seq "$reps"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        local took=$(((end - start) / 1000000))
        if [ -z "$fastest" ] || [ "$took" -lt "$fastest" ]; then fastest=$took; fi
    done
    printf '%d.%03d' $((fastest / 1000)) $((fastest % 1000))
}

pixels() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba - | md5sum | cut -d' ' -f1; }

wine build/win32/iffconvert.exe --version >/dev/null 2>&1 || true # the Wine server started
printf '%-12s %-34s %8s %12s  %s\n' picture program seconds bytes pixels
# What any run under Wine costs before it converts anything: starting the program and the DLL.
printf '%-12s %-34s %8s\n' "-" "iffconvert.exe (Wine) --version" \
       "$(best wine build/win32/iffconvert.exe --version)"
for name in photograph drawing; do
    picture="$pictures/$name.iff"
    target="$out/out-$name"
    ffmpeg -v error -y -i "$picture" "$target-ffmpeg.png"
    reference=$(pixels "$target-ffmpeg.png")
    row() { # label, file, command...
        local label="$1" file="$2"
        shift 2
        local seconds
        seconds=$(best "$@")
        local same="differ"
        [ "$(pixels "$file")" = "$reference" ] && same="FFmpeg's"
        printf '%-12s %-34s %8s %12d  %s\n' "$name" "$label" "$seconds" "$(stat -c %s "$file")" \
               "$same"
    }
    # BMP output: the decode and the file without the PNG writer.
    row "iffconvert to BMP" "$target.bmp" "$out/iffconvert" -q "$picture" "$target.bmp"
    row "iffconvert.exe (Wine) to BMP" "$target-wine.bmp" \
        wine build/win32/iffconvert.exe -q "$picture" "$target-wine.bmp"
    for level in fast default best; do
        row "iffconvert --compression $level" "$target-$level.png" \
            "$out/iffconvert" -q --compression "$level" "$picture" "$target-$level.png"
    done
    for level in fast default best; do
        row "iffconvert.exe (Wine) $level" "$target-wine-$level.png" \
            wine build/win32/iffconvert.exe -q --compression "$level" "$picture" \
            "$target-wine-$level.png"
    done
    row "ffmpeg" "$target-ffmpeg.png" ffmpeg -v error -y -i "$picture" "$target-ffmpeg.png"
    for level in 1 9; do
        row "ffmpeg -compression_level $level" "$target-ffmpeg$level.png" \
            ffmpeg -v error -y -i "$picture" -compression_level "$level" "$target-ffmpeg$level.png"
    done
done
wineserver -w || true
