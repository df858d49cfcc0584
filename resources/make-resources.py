#!/usr/bin/env python3
"""Draws Sonorel's pictures and writes them next to this script.

    icon.svg        the loudspeaker sending out sound lines, scalable
    icon-32.png     the same, 32 x 32, 16 colours with transparency
    icon-16.png     the same, 16 x 16, 16 colours with transparency
    paper.png       sand-coloured paper, 160 x 160, 256-colour palette, 11 colours used
    handcursor.png  pointing hand, 32 x 32, black and white, fingertip at 5,0

Only the Python standard library is used (PNG = zlib + struct), and every pixel is
computed here, so running the script again gives the same bytes.

    make-resources.py [OUTPUT_DIR]      (default: this script's directory)
    make-resources.py --check           draws into a scratch directory and exits 1 when
                                        a committed picture differs from the drawing
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT_DIR = HERE
FILES = ('icon.svg', 'icon-32.png', 'icon-16.png', 'paper.png', 'handcursor.png')


# --- PNG writing --------------------------------------------------------------------

def _chunk(kind, data):
    return (struct.pack('>I', len(data)) + kind + data
            + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))


def write_indexed_png(name, pixels, palette, transparent=(), palette_size=None):
    """Writes an 8-bit palette PNG. pixels: rows of palette indices; palette: RGB
    tuples; transparent: indices drawn fully transparent; palette_size pads the palette
    with black entries (a 256-colour picture that uses fewer)."""
    height, width = len(pixels), len(pixels[0])
    entries = list(palette) + [(0, 0, 0)] * ((palette_size or len(palette)) - len(palette))
    raw = b''.join(b'\0' + bytes(row) for row in pixels)
    data = b'\x89PNG\r\n\x1a\n'
    data += _chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 3, 0, 0, 0))
    data += _chunk(b'PLTE', b''.join(bytes(rgb) for rgb in entries))
    if transparent:
        # tRNS holds one alpha per palette entry up to the last transparent one.
        last = max(transparent)
        data += _chunk(b'tRNS', bytes(0 if i in transparent else 255 for i in range(last + 1)))
    data += _chunk(b'IDAT', zlib.compress(raw, 9))
    data += _chunk(b'IEND', b'')
    with open(os.path.join(OUTPUT_DIR, name), 'wb') as f:
        f.write(data)


# --- Geometry of the icon, in a 32 x 32 box --------------------------------------------

# The magnet housing at the back of the speaker, the cone opening to the right, and three
# arcs of sound around the cone's mouth.
BODY = [(1.5, 11.0), (8.5, 11.0), (8.5, 21.0), (1.5, 21.0)]
CONE = [(8.5, 11.0), (16.0, 4.0), (18.5, 4.0), (18.5, 28.0), (16.0, 28.0), (8.5, 21.0)]
ARC_CENTRE = (17.0, 16.0)
ARC_RADII = (5.0, 9.0, 13.0)
ARC_HALF_ANGLE = math.radians(42)
OUTLINE = 1.0      # outline width of body and cone
ARC_WIDTH = 1.6    # stroke width of the sound lines

ICON_PALETTE = [
    (255, 0, 255),    # 0 transparent
    (40, 28, 8),      # 1 outline, nearly black
    (255, 246, 150),  # 2 highlight
    (255, 221, 0),    # 3 yellow
    (226, 170, 0),    # 4 shade
    (170, 112, 0),    # 5 deep shade
    (24, 52, 140),    # 6 sound lines
]
TRANSPARENT, INK, LIGHT, YELLOW, SHADE, DEEP, WAVE = 0, 1, 2, 3, 4, 5, 6


def _inside(poly, x, y):
    inside = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def _edge_distance(poly, x, y):
    best = float('inf')
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - x1 - t * dx, y - y1 - t * dy))
    return best


def icon_colour(x, y, outline, arc_width):
    """Colour of the icon at a point of the 32-unit box."""
    cx, cy = ARC_CENTRE
    r = math.hypot(x - cx, y - cy)
    angle = math.atan2(y - cy, x - cx)
    if abs(angle) <= ARC_HALF_ANGLE and any(abs(r - radius) <= arc_width / 2 for radius in ARC_RADII):
        return WAVE
    for poly in (CONE, BODY):
        if _inside(poly, x, y):
            if _edge_distance(poly, x, y) <= outline:
                return INK
            # Light falls from the upper left: highlight on top, shade towards the bottom.
            if poly is CONE and x > 16.5:
                return DEEP
            if y < 13.5:
                return LIGHT
            if y > 18.5:
                return SHADE
            return YELLOW
    return TRANSPARENT


def render_icon(size):
    """The icon rasterised from the shapes above, four by four samples a pixel."""
    scale = 32.0 / size
    samples = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            votes = {}
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    c = icon_colour(x, y, OUTLINE, ARC_WIDTH)
                    votes[c] = votes.get(c, 0) + 1
            # The outline and the sound lines win ties so that they never break up.
            row.append(max(votes, key=lambda c: (votes[c] + (2 if c in (INK, WAVE) else 0), c)))
        rows.append(row)
    return rows


# At 16 x 16 the sampled shapes smear the sound lines together, so the small icon is
# drawn by hand: K outline, L highlight, Y yellow, S shade, W sound lines.
SMALL_ICON = """
................
................
........KK..W...
.......KLK...W..
......KLLK.W..W.
.KKKKKLLLK..W.W.
.KLLLKYYYK..W..W
.KYYYKYYYK..W..W
.KYYYKYYYK..W..W
.KSSSKSSSK..W..W
.KKKKKSSSK..W.W.
......KSSK.W..W.
.......KSK...W..
........KK..W...
................
................
"""


def small_icon():
    codes = {'.': TRANSPARENT, 'K': INK, 'L': LIGHT, 'Y': YELLOW, 'S': SHADE, 'W': WAVE}
    return [[codes[ch] for ch in line] for line in SMALL_ICON.strip().splitlines()]


def write_icon_svg():
    def hexc(i):
        return '#%02x%02x%02x' % ICON_PALETTE[i]

    def points(poly):
        return ' '.join('%g,%g' % p for p in poly)

    cx, cy = ARC_CENTRE
    arcs = []
    for radius in ARC_RADII:
        x0 = cx + radius * math.cos(-ARC_HALF_ANGLE)
        y0 = cy + radius * math.sin(-ARC_HALF_ANGLE)
        y1 = cy + radius * math.sin(ARC_HALF_ANGLE)
        arcs.append('  <path d="M %.3f %.3f A %g %g 0 0 1 %.3f %.3f" />' % (x0, y0, radius, radius, x0, y1))
    svg = '\n'.join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!-- Sonorel: a yellow loudspeaker sending out sound lines. Made by make-resources.py. -->',
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        ' <defs>',
        '  <linearGradient id="cone" x1="0" y1="0" x2="0" y2="1">',
        '   <stop offset="0" stop-color="%s"/>' % hexc(LIGHT),
        '   <stop offset="0.45" stop-color="%s"/>' % hexc(YELLOW),
        '   <stop offset="1" stop-color="%s"/>' % hexc(SHADE),
        '  </linearGradient>',
        ' </defs>',
        ' <g stroke="%s" stroke-width="%g" stroke-linejoin="round">' % (hexc(INK), OUTLINE),
        '  <polygon points="%s" fill="url(#cone)"/>' % points(CONE),
        '  <rect x="16.5" y="4.5" width="1.5" height="23" fill="%s" stroke="none"/>' % hexc(DEEP),
        '  <polygon points="%s" fill="url(#cone)"/>' % points(BODY),
        ' </g>',
        ' <g fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round">' % (hexc(WAVE), ARC_WIDTH),
        *arcs,
        ' </g>',
        '</svg>',
        ''])
    with open(os.path.join(OUTPUT_DIR, 'icon.svg'), 'w') as f:
        f.write(svg)


# --- Paper ----------------------------------------------------------------------------

# Eleven sand shades from the lightest, which covers most of the sheet, to the fibres.
PAPER_PALETTE = [
    (246, 238, 214), (243, 234, 208), (240, 230, 201), (237, 226, 195), (234, 221, 188),
    (230, 216, 181), (226, 211, 173), (221, 204, 164), (214, 196, 153), (205, 185, 140),
    (193, 171, 124),
]


class Rng:
    """A small xorshift generator, so the texture does not depend on Python's random."""

    def __init__(self, seed):
        self.state = seed or 1

    def next(self):
        s = self.state
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.state = s
        return s / 0x100000000


def paper_pixels(size=160):
    rng = Rng(0x5A4D)
    # Smooth cloudy variation: value noise on a wrapping grid, two octaves.
    def octave(cells):
        grid = [[rng.next() for _ in range(cells)] for _ in range(cells)]

        def at(x, y):
            gx, gy = x * cells / size, y * cells / size
            x0, y0 = int(gx), int(gy)
            fx, fy = gx - x0, gy - y0
            fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
            a = grid[y0 % cells][x0 % cells]
            b = grid[y0 % cells][(x0 + 1) % cells]
            c = grid[(y0 + 1) % cells][x0 % cells]
            d = grid[(y0 + 1) % cells][(x0 + 1) % cells]
            return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy
        return at

    coarse, fine = octave(5), octave(20)
    value = [[0.55 * coarse(x, y) + 0.3 * fine(x, y) + 0.15 * rng.next() for x in range(size)]
             for y in range(size)]
    rows = [[min(7, int(max(0.0, v - 0.25) * 12)) for v in line] for line in value]
    # A few short fibres in the darker shades.
    for _ in range(40):
        x, y = rng.next() * size, rng.next() * size
        angle = rng.next() * math.pi
        length = 3 + rng.next() * 9
        shade = 7 + int(rng.next() * 3)
        steps = int(length * 2)
        for i in range(steps):
            px = int(x + math.cos(angle) * i / 2) % size
            py = int(y + math.sin(angle) * i / 2) % size
            rows[py][px] = max(rows[py][px], shade if i % 5 else shade - 1)
    return rows


# --- Hand cursor ----------------------------------------------------------------------

# X black, o white, . transparent. The tip of the index finger is the hot spot, 5,0.
HAND = """
.....XX.........
....XooX........
....XooX........
....XooX........
....XooXXX......
....XooXooXXX...
....XooXooXooXX.
....XooXooXooXoX
.XX.XooXooXooXoX
XooXXooooooooXoX
XoooXooooooooooX
.XooXooooooooooX
..XooooooooooooX
..XooooooooooooX
...XoooooooooooX
...XooooooooooX.
....XoooooooooX.
....XooooooooX..
.....XoooooooX..
.....XoooooooX..
.....XXXXXXXXX..
"""


def hand_pixels(size=32):
    lines = HAND.strip().splitlines()
    rows = [[0] * size for _ in range(size)]
    for y, line in enumerate(lines):
        for x, ch in enumerate(line):
            rows[y][x] = {'.': 0, 'X': 1, 'o': 2}[ch]
    return rows


def draw_all():
    write_icon_svg()
    write_indexed_png('icon-32.png', render_icon(32), ICON_PALETTE,
                      transparent=(TRANSPARENT,), palette_size=16)
    write_indexed_png('icon-16.png', small_icon(), ICON_PALETTE,
                      transparent=(TRANSPARENT,), palette_size=16)
    write_indexed_png('paper.png', paper_pixels(), PAPER_PALETTE, palette_size=256)
    write_indexed_png('handcursor.png', hand_pixels(),
                      [(255, 0, 255), (0, 0, 0), (255, 255, 255)], transparent=(0,))


def png_content(path):
    """A PNG's header, palette, transparency and uncompressed pixel rows: what it shows,
    whatever zlib made of it."""
    with open(path, 'rb') as f:
        data = f.read()
    chunks, pos, idat = {}, 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IDAT':
            idat += body
        else:
            chunks[kind] = body
        pos += 12 + length
    chunks[b'IDAT'] = zlib.decompress(idat)
    return chunks


def check():
    import tempfile
    global OUTPUT_DIR
    with tempfile.TemporaryDirectory() as scratch:
        OUTPUT_DIR = scratch
        draw_all()
        stale = []
        for name in FILES:
            drawn, committed = os.path.join(scratch, name), os.path.join(HERE, name)
            if not os.path.exists(committed):
                stale.append(name)
            elif name.endswith('.png'):
                if png_content(drawn) != png_content(committed):
                    stale.append(name)
            elif open(drawn, 'rb').read() != open(committed, 'rb').read():
                stale.append(name)
    for name in stale:
        print('differs from its drawing: %s (run make-resources.py)' % name)
    return 1 if stale else 0


def main():
    global OUTPUT_DIR
    if sys.argv[1:] == ['--check']:
        return check()
    if sys.argv[1:]:
        OUTPUT_DIR = sys.argv[1]
    draw_all()
    return 0


if __name__ == '__main__':
    sys.exit(main())
