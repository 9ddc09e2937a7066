#!/usr/bin/python3
# Fields of soft colour with a little noise, as a drone's orthomosaic looks to a
# compressor: PPM rows to standard output.
import sys
import numpy as np
w, h = int(sys.argv[1]), int(sys.argv[2])
out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (w, h))
rng = np.random.default_rng(1)
x = np.arange(w)
noise = rng.integers(0, 12, size=(64, w * 3), dtype=np.uint8)
for y in range(h):
    r = (60 + 50 * np.sin(x / 900.0 + y / 1300.0)).astype(np.uint8)
    g = (120 + 70 * np.sin(x / 1500.0 - y / 700.0)).astype(np.uint8)
    b = (70 + 40 * np.cos((x + y) / 2100.0)).astype(np.uint8)
    row = np.stack([r, g, b], axis=1).reshape(-1) + noise[y % 64]
    out.write(row.tobytes())
