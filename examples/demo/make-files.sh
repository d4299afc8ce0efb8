#!/usr/bin/env bash
# Makes the demo's binary files: the icon, the background picture, the program (with a version
# resource) and the stand-in uninstaller. The results are kept in files/, so this runs only
# when one of them changes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

python3 - <<'PY'
import struct

def icon(size=32):
    pixels = bytearray()
    for y in range(size):              # bottom-up rows of BGRA
        for x in range(size):
            inside = (x - 15.5) ** 2 + (y - 15.5) ** 2 < 14 ** 2
            pixels += bytes((200, 120 + 4 * y, 40 + 6 * x, 255)) if inside else bytes(4)
    mask = bytes(size * 4)             # all pixels from the alpha channel
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22) + image

def bitmap(width=96, height=96):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes((255 - 2 * y, 80 + x, 40 + y))
        data += line + bytes(row - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54) + info + data

open('files/demo.ico', 'wb').write(icon())
open('files/background.bmp', 'wb').write(bitmap())
PY

cc=i686-w64-mingw32-gcc
i686-w64-mingw32-windres src/DemoApp.rc -O coff -o /tmp/demoapp-res.o
$cc -Os -s -mwindows -o files/DemoApp.exe src/DemoApp.c /tmp/demoapp-res.o
$cc -Os -s -mwindows -o files/UnPentaro.exe src/UnPentaro.c
rm -f /tmp/demoapp-res.o
echo "made files/demo.ico, files/background.bmp, files/DemoApp.exe, files/UnPentaro.exe"
