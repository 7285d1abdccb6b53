#!/usr/bin/env python3
"""Writes the console's pictures: small RGBA PNGs (16 x 16 unless noted) of flat colours with
an optional border, fit for 9-slice stretching with cap insets of 4. Run it from anywhere; it
rewrites the PNGs beside itself. The output is deterministic (no time stamps)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixel):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y, width, height)) for x in range(width))
        for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)


def flat(fill, border=None, edge=2):
    def pixel(x, y, w, h):
        if border is not None and (x < edge or y < edge or x >= w - edge or y >= h - edge):
            return border
        return fill
    return pixel


def disc(fill, back=(0, 0, 0, 0)):
    def pixel(x, y, w, h):
        cx, cy, r = (w - 1) / 2, (h - 1) / 2, w / 2 - 1
        return fill if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else back
    return pixel


def dots(lit, count=3):
    """Upload animation frame: `count` dots, the first `lit` of them bright."""
    def pixel(x, y, w, h):
        slot = x * count // w
        inside = abs((x % (w // count)) - (w // count) // 2) <= 2 and abs(y - h // 2) <= 2
        if not inside:
            return (0, 0, 0, 0)
        return (80, 200, 120, 255) if slot < lit else (90, 90, 90, 255)
    return pixel


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5


def check(fill, mark, frame=(200, 200, 200, 255), edge=3):
    """Check box, drawn at the size it is shown (no stretching blurs it): a light frame around
    a dark square and, when ticked, a tick mark: a short stroke down to the right, then a long
    one up to the right, with anti-aliased edges (4 x 4 samples a pixel)."""
    def pixel(x, y, w, h):
        if x < edge or y < edge or x >= w - edge or y >= h - edge:
            return frame
        if mark is None:
            return fill
        # The tick in fractions of the box, y down: (0.24, 0.52) -> (0.42, 0.72) -> (0.78, 0.30).
        points = [(0.24 * w, 0.52 * h), (0.42 * w, 0.72 * h), (0.78 * w, 0.30 * h)]
        half = 0.06 * w
        inside = 0
        for sy in range(4):
            for sx in range(4):
                px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                d = min(_segment_distance(px, py, *points[0], *points[1]),
                        _segment_distance(px, py, *points[1], *points[2]))
                inside += d <= half
        a = inside / 16
        return tuple(round(fill[i] * (1 - a) + mark[i] * a) for i in range(3)) + (255,)
    return pixel


PICTURES = {
    "Img_White.png": (16, 16, flat((255, 255, 255, 255))),
    "Img_Transparent.png": (16, 16, flat((0, 0, 0, 0))),
    "Img_Selected.png": (16, 16, flat((255, 200, 0, 60), (255, 200, 0, 255))),
    "Img_Border_White_F.png": (16, 16, flat((255, 255, 255, 24), (255, 255, 255, 200))),
    "Img_Gray_Light.png": (16, 16, flat((70, 70, 74, 255), (110, 110, 116, 255))),
    "Img_Gray_S.png": (16, 16, flat((120, 120, 126, 255), (160, 160, 166, 255))),
    "Img_Sending_0.png": (30, 10, dots(1)),
    "Img_Sending_1.png": (30, 10, dots(2)),
    "Img_Sending_2.png": (30, 10, dots(3)),
    "Img_Waiting.png": (16, 16, disc((80, 200, 120, 255))),
    "Img_Calling.png": (16, 16, disc((230, 80, 60, 255))),
    "Img_Button_N.png": (16, 16, flat((40, 110, 200, 255), (70, 140, 230, 255))),
    "Img_Button_P.png": (16, 16, flat((25, 70, 140, 255), (50, 100, 180, 255))),
    "Img_Button_D.png": (16, 16, flat((90, 90, 90, 255), (120, 120, 120, 255))),
    "Img_Check_Off.png": (56, 56, check((40, 40, 40, 255), None)),
    "Img_Check_On.png": (56, 56, check((40, 40, 40, 255), (80, 200, 120, 255))),
    "Img_Slider_Bar.png": (16, 8, flat((60, 60, 60, 255), (100, 100, 100, 255), 1)),
    "Img_Slider_Progress.png": (16, 8, flat((40, 110, 200, 255))),
    "Img_Slider_Ball.png": (16, 16, disc((230, 230, 230, 255))),
    "Img_Progress_Bar.png": (16, 8, flat((80, 200, 120, 255))),
    "Img_Frame.png": (16, 16, flat((20, 20, 22, 255), (90, 90, 96, 255))),
    "Img_Panel.png": (16, 16, flat((45, 45, 48, 255), (70, 70, 74, 255))),
    # Opaque: a popup hides what lies under it (its dimmed backdrop is a layout panel).
    "Img_Popup_Bg.png": (16, 16, flat((35, 35, 38, 255), (150, 150, 156, 255))),
    "Img_NewResult.png": (16, 16, disc((255, 60, 60, 255))),
    "Img_Loading.png": (16, 16, disc((255, 255, 255, 255))),
}

if __name__ == "__main__":
    for name, (w, h, pixel) in sorted(PICTURES.items()):
        png(name, w, h, pixel)
