#!/usr/bin/python3
"""Makes photo-like pictures of field plots: leaves of many greens over soil with
stones and straw, soft edges, uneven light and sensor noise, as JPEG.

Usage: tools/field-photos.py FOLDER [COUNT [WIDTH HEIGHT]]   (default 50, 1600x1200)
Each picture is made from its own seed, so the same command makes the same files.
"""
import math
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter


def leaf(draw, rng, cx, cy, length, width, angle, colour):
    """A pointed leaf: two arcs between its tip and its base."""
    points = []
    for k in range(25):
        t = k / 24
        x = (t - 0.5) * length
        y = math.sin(math.pi * t) ** 0.8 * width / 2
        points.append((x, y))
    points += [(x, -y) for x, y in reversed(points)]
    ca, sa = math.cos(angle), math.sin(angle)
    draw.polygon([(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in points], fill=colour)


def photo(seed, width, height):
    rng = random.Random(seed)
    soil = (rng.randint(95, 130), rng.randint(70, 95), rng.randint(45, 65))
    img = Image.new("RGB", (width, height), soil)
    draw = ImageDraw.Draw(img)
    scale = width / 1600
    # clods and stones
    for _ in range(int(400 * scale * scale * 4)):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        r = rng.uniform(2, 14) * scale
        g = rng.randint(-25, 25)
        if rng.random() < 0.15:
            c = (150 + g, 145 + g, 135 + g)  # stone
        else:
            c = tuple(max(0, min(255, v + g)) for v in soil)
        draw.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), fill=c)
    # straw
    for _ in range(int(60 * scale * 4)):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        a, n = rng.uniform(0, math.pi), rng.uniform(20, 80) * scale
        draw.line((x, y, x + n * math.cos(a), y + n * math.sin(a)),
                  fill=(rng.randint(190, 215), rng.randint(170, 190), rng.randint(110, 140)),
                  width=max(1, int(3 * scale)))
    # plants: clusters of leaves; the cover differs from picture to picture
    plants = rng.randint(4, 40)
    for _ in range(plants):
        px, py = rng.uniform(0, width), rng.uniform(0, height)
        base = (rng.randint(30, 80), rng.randint(100, 170), rng.randint(20, 60))
        for _ in range(rng.randint(5, 12)):
            a = rng.uniform(0, 2 * math.pi)
            n = rng.uniform(60, 160) * scale
            d = rng.uniform(0.3, 0.6) * n
            shade = rng.randint(-30, 30)
            c = tuple(max(0, min(255, v + shade)) for v in base)
            leaf(draw, rng, px + d * math.cos(a), py + d * math.sin(a), n, n * 0.38, a, c)
    img = img.filter(ImageFilter.GaussianBlur(1.1 * scale))
    # uneven light: brightest somewhere near the middle
    ox, oy = rng.randint(0, 76), rng.randint(0, 76)
    light = Image.radial_gradient("L").crop((ox, oy, ox + 180, oy + 180))
    light = light.resize((width, height), Image.BILINEAR).point(lambda v: 255 - v // 4)
    img = ImageChops.multiply(img, Image.merge("RGB", (light, light, light)))
    img = img.point(lambda v: min(255, int(v * 1.25)))
    # sensor noise
    noise = Image.effect_noise((width, height), 10).convert("RGB")
    img = ImageChops.add(img, noise, scale=1.0, offset=-128)
    return img


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    width, height = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (1600, 1200)
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        photo(1000 + i, width, height).save(os.path.join(folder, "plot%03d.jpg" % (i + 1)),
                                            quality=90)


if __name__ == "__main__":
    main()
