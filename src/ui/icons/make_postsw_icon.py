#!/usr/bin/env python3
"""Draws the program's icon, a cyan box with a white sheet rising out of its top, as a 32 x 32
4-bit PNG in the 16-colour VGA palette, and writes it to postsw.png beside this script.
With --preview FILE it also writes a copy enlarged 12 times, for looking at the pixels.
With --theme FOLDER it writes the icon theme's copies under FOLDER (the package's
hicolor/NxN/apps/postsw.png at each size above 32, every pixel kept square-edged, and
hicolor/scalable/apps/postsw.svg with the same pixels as squares)."""

import pathlib
import struct
import sys
import zlib

SIZE = 32

# Index 0 is transparent; the others are VGA colours.
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (0, 0, 0),        # 1 black
    (128, 128, 128),  # 2 dark grey
    (192, 192, 192),  # 3 light grey
    (255, 255, 255),  # 4 white
    (0, 128, 128),    # 5 dark cyan
    (0, 255, 255),    # 6 cyan
]
CLEAR, BLACK, DARK_GREY, LIGHT_GREY, WHITE, DARK_CYAN, CYAN = range(len(PALETTE))


def inside(polygon, x, y):
    """True when pixel (x, y) lies in the convex polygon or on its edge; corners are pixels too,
    so an outline drawn along the same corners covers every edge pixel of the fill."""
    px, py = x, y
    signs = set()
    for (ax, ay), (bx, by) in zip(polygon, polygon[1:] + polygon[:1]):
        cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
        if cross != 0:
            signs.add(cross > 0)
    return len(signs) <= 1


def fill(pixels, polygon, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(polygon, x, y):
                pixels[y][x] = colour


def line(pixels, start, end, colour):
    (x0, y0), (x1, y1) = start, end
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        x = x0 + round((x1 - x0) * i / steps) if steps else x0
        y = y0 + round((y1 - y0) * i / steps) if steps else y0
        pixels[y][x] = colour


def outline(pixels, corners, colour):
    for start, end in zip(corners, corners[1:] + corners[:1]):
        line(pixels, start, end, colour)


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]

    # The box, seen from the front and a little from the right and above.
    top = [(3, 16), (8, 11), (29, 11), (24, 16)]
    front = [(3, 16), (24, 16), (24, 30), (3, 30)]
    side = [(24, 16), (29, 11), (29, 25), (24, 30)]
    fill(pixels, top, CYAN)
    fill(pixels, front, CYAN)
    fill(pixels, side, DARK_CYAN)
    line(pixels, (4, 17), (23, 17), WHITE)  # light catching the front's upper edge
    line(pixels, (4, 17), (4, 29), WHITE)
    for corners in (top, front, side):
        outline(pixels, corners, BLACK)

    # The sheet, rising out of a slot in the box's top.
    sheet = [(10, 1), (21, 1), (21, 13), (10, 13)]
    fill(pixels, sheet, WHITE)
    fill(pixels, [(18, 1), (21, 4), (18, 4)], LIGHT_GREY)  # turned-down corner
    outline(pixels, [(10, 1), (18, 1), (21, 4), (21, 13), (10, 13)], BLACK)
    line(pixels, (18, 1), (18, 4), BLACK)
    line(pixels, (18, 4), (21, 4), BLACK)
    for y, end in ((4, 16), (6, 19), (8, 19), (10, 17)):
        line(pixels, (12, y), (end, y), DARK_GREY)  # lines of writing
    line(pixels, (8, 14), (23, 14), BLACK)  # the slot's front lip hides the sheet's foot
    line(pixels, (9, 13), (9, 13), BLACK)
    line(pixels, (22, 13), (22, 13), BLACK)
    return pixels


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


# The 32-pixel one is postsw.png itself.
THEME_SIZES = (48, 64, 128, 256)


def png(pixels, size=SIZE):
    """The pixels resampled to size x size by nearest neighbour, so that edges stay sharp."""
    rows = [[pixels[y * SIZE // size][x * SIZE // size] for x in range(size)]
            for y in range(size)]
    width, height = len(rows[0]), len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        padded = row + [0] * (len(row) % 2)
        raw.extend(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
            + chunk(b"tRNS", b"\x00")
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def svg(pixels):
    """One square-edged rectangle per run of same-coloured pixels in a row."""
    rects = []
    for y, row in enumerate(pixels):
        x = 0
        while x < SIZE:
            end = x
            while end < SIZE and row[end] == row[x]:
                end += 1
            if row[x] != CLEAR:
                r, g, b = PALETTE[row[x]]
                rects.append(f'  <rect x="{x}" y="{y}" width="{end - x}" height="1" '
                             f'fill="#{r:02x}{g:02x}{b:02x}"/>')
            x = end
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            f'viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">\n'
            + "\n".join(rects) + "\n</svg>\n").encode()


def main(args):
    pixels = draw()
    (pathlib.Path(__file__).parent / "postsw.png").write_bytes(png(pixels))
    if len(args) == 2 and args[0] == "--preview":
        pathlib.Path(args[1]).write_bytes(png(pixels, SIZE * 12))
    if len(args) == 2 and args[0] == "--theme":
        hicolor = pathlib.Path(args[1]) / "hicolor"
        for size in THEME_SIZES:
            apps = hicolor / f"{size}x{size}" / "apps"
            apps.mkdir(parents=True, exist_ok=True)
            (apps / "postsw.png").write_bytes(png(pixels, size))
        scalable = hicolor / "scalable" / "apps"
        scalable.mkdir(parents=True, exist_ok=True)
        (scalable / "postsw.svg").write_bytes(svg(pixels))


if __name__ == "__main__":
    main(sys.argv[1:])
