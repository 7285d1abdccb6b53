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


def check(fill, mark):
    def pixel(x, y, w, h):
        if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
            return (200, 200, 200, 255)
        if mark is not None and abs((x - 4) - abs(y - 9)) <= 1 and 4 <= x <= 13 and 3 <= y <= 13:
            return mark
        return fill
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
    "Img_Check_Off.png": (16, 16, check((40, 40, 40, 255), None)),
    "Img_Check_On.png": (16, 16, check((40, 40, 40, 255), (80, 200, 120, 255))),
    "Img_Slider_Bar.png": (16, 8, flat((60, 60, 60, 255), (100, 100, 100, 255), 1)),
    "Img_Slider_Progress.png": (16, 8, flat((40, 110, 200, 255))),
    "Img_Slider_Ball.png": (16, 16, disc((230, 230, 230, 255))),
    "Img_Progress_Bar.png": (16, 8, flat((80, 200, 120, 255))),
    "Img_Frame.png": (16, 16, flat((20, 20, 22, 255), (90, 90, 96, 255))),
    "Img_Panel.png": (16, 16, flat((45, 45, 48, 255), (70, 70, 74, 255))),
    "Img_Popup_Bg.png": (16, 16, flat((35, 35, 38, 245), (150, 150, 156, 255))),
    "Img_NewResult.png": (16, 16, disc((255, 60, 60, 255))),
    "Img_Loading.png": (16, 16, disc((255, 255, 255, 255))),
}

if __name__ == "__main__":
    for name, (w, h, pixel) in sorted(PICTURES.items()):
        png(name, w, h, pixel)
