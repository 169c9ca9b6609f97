#!/usr/bin/env python3
"""Draws the program's pictures into ui/resources/ without any imaging library.

Run from anywhere: python3 tools/draw_pictures.py
Writes:
  vexlor.png       32 x 32 program icon, 16 colours (fuchsia is transparent)
  vexlor-128.png   the same icon scaled 4 times
  vexlor.ico       the icon as a 16-colour Windows icon (program file icon)
  vexlor.xpm       the 32 x 32 icon, compiled into the program
  talk_add.xpm     25 x 18 picture of the "Add new Action" button
  talk_delete.xpm  25 x 18 picture of the "Remove Action" button
The PNG files are the icons the package installs for the desktop. The XPM
files are C source that ui/pictures.cpp compiles in: Qt makes an image of
them without an image reader, which would look through every image format
plugin on its first use, at start. Fuchsia is transparent in every picture.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "resources")

# The standard 16-colour palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, MAGENTA, AQUA, WHITE = range(8, 16)
KEY = MAGENTA  # transparent / background index


class Canvas:
    def __init__(self, w, h, fill=KEY):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c, thick=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = round(x0 + (x1 - x0) * i / n)
            y = round(y0 + (y1 - y0) * i / n)
            for dx in range(thick):
                self.set(x + dx, y, c)


def page(cv, x0, y0, x1, y1):
    """A sheet of paper with lines of text."""
    cv.rect(x0, y0, x1, y1, WHITE)
    cv.frame(x0, y0, x1, y1, BLACK)
    widths = [8, 6, 8, 7, 5, 8]
    for i, y in enumerate(range(y0 + 3, y1 - 1, 2)):
        w = min(widths[i % len(widths)], x1 - x0 - 4)
        cv.rect(x0 + 2, y, x0 + 1 + w, y, NAVY)


def talk_add():
    cv = Canvas(25, 18)
    page(cv, 12, 1, 23, 16)
    # red arrow pointing right into the page
    cv.rect(1, 8, 10, 9, RED)
    for i in range(6):
        cv.rect(10 + i, 3 + i, 10 + i, 14 - i, RED)
    cv.set(16, 8, RED)
    cv.set(16, 9, RED)
    return cv


def talk_delete():
    cv = Canvas(25, 18)
    page(cv, 6, 1, 17, 16)
    # black cross over the page
    cv.line(2, 1, 20, 16, BLACK, thick=2)
    cv.line(21, 1, 3, 16, BLACK, thick=2)
    return cv


def icon():
    cv = Canvas(32, 32)
    # rounded navy tile
    cv.rect(2, 1, 29, 30, NAVY)
    cv.rect(1, 2, 30, 29, NAVY)
    cv.frame(2, 1, 29, 30, BLUE)
    for x, y in ((1, 2), (30, 2), (1, 29), (30, 29)):
        cv.set(x, y, BLUE)
    # a big V with a light edge
    for i in range(14):
        y = 4 + i
        cv.rect(5 + i // 2, y, 8 + i // 2, y, YELLOW)
        cv.rect(23 - i // 2, y, 26 - i // 2, y, YELLOW)
        cv.set(5 + i // 2, y, WHITE)
        cv.set(23 - i // 2, y, OLIVE)
    cv.rect(12, 18, 19, 19, YELLOW)
    cv.rect(13, 20, 18, 20, OLIVE)
    # a name strip: coloured letters on black, like the preview
    cv.rect(4, 23, 27, 28, BLACK)
    colours = [RED, RED, LIME, LIME, AQUA, AQUA, YELLOW, WHITE, WHITE, MAGENTA - 8]
    x = 6
    for i, c in enumerate(colours):
        h = 3 if i % 3 else 4
        cv.rect(x, 28 - h, x + 1, 27, c)
        x += 2 if i % 2 == 0 else 3
        if x > 25:
            break
    return cv


def scaled(cv, k):
    out = Canvas(cv.w * k, cv.h * k)
    for y in range(out.h):
        for x in range(out.w):
            out.px[y][x] = cv.px[y // k][x // k]
    return out


def write_png(path, cv, transparent=KEY):
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in cv.px)  # 8-bit indexed rows
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = bytes(0 if i == transparent else 255 for i in range(16))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", cv.w, cv.h, 8, 3, 0, 0, 0))
    data += chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def dib_4bit(cv):
    """Bottom-up 4-bit rows, each padded to 4 bytes, plus the palette."""
    rows = []
    for row in reversed(cv.px):
        b = bytearray()
        for x in range(0, cv.w, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < cv.w else 0
            b.append((hi << 4) | lo)
        while len(b) % 4:
            b.append(0)
        rows.append(bytes(b))
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    return pal, b"".join(rows)


def write_ico(path, cv):
    pal, bits = dib_4bit(cv)
    mask = bytearray()
    for row in reversed(cv.px):
        b = bytearray((cv.w + 7) // 8)
        for x, c in enumerate(row):
            if c == KEY:
                b[x // 8] |= 0x80 >> (x % 8)
        while len(b) % 4:
            b.append(0)
        mask += b
    # transparent pixels are black in the colour part
    pal_bits = bytearray(bits)
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 4, 0, len(bits) + len(mask), 0, 0, 16, 0)
    image = info + pal + bytes(pal_bits) + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", cv.w, cv.h, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(head + entry + image)


def write_xpm(path, cv, name, transparent=KEY):
    chars = "0123456789abcdef"
    lines = ['"%d %d %d 1"' % (cv.w, cv.h, len(PALETTE))]
    for i, (r, g, b) in enumerate(PALETTE):
        colour = "None" if i == transparent else "#%02X%02X%02X" % (r, g, b)
        lines.append('"%s c %s"' % (chars[i], colour))
    lines += ['"%s"' % "".join(chars[c] for c in row) for row in cv.px]
    with open(path, "w") as f:
        f.write("/* XPM */\nstatic const char* const %s[] = {\n" % name)
        f.write(",\n".join(lines) + "};\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    ic = icon()
    write_png(os.path.join(OUT, "vexlor.png"), ic)
    write_png(os.path.join(OUT, "vexlor-128.png"), scaled(ic, 4))
    write_ico(os.path.join(OUT, "vexlor.ico"), ic)
    write_xpm(os.path.join(OUT, "vexlor.xpm"), ic, "vexlor_xpm")
    write_xpm(os.path.join(OUT, "talk_add.xpm"), talk_add(), "talk_add_xpm")
    write_xpm(os.path.join(OUT, "talk_delete.xpm"), talk_delete(), "talk_delete_xpm")


if __name__ == "__main__":
    main()
