#!/usr/bin/python3
"""The reference for pixanta-measure: numpy and PIL on every core (multiprocessing),
the same counts: the average channel as (r + g + b + 1) // 3, the range 100..200."""
import multiprocessing
import sys

import numpy
from PIL import Image


def count(path):
    rgb = numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.uint16)
    density = (rgb[:, :, 0] + rgb[:, :, 1] + rgb[:, :, 2] + 1) // 3
    return path, int(((density >= 100) & (density <= 200)).sum()), density.size


if __name__ == "__main__":
    with multiprocessing.Pool(int(sys.argv[1])) as pool:
        for path, inside, total in pool.imap(count, sys.argv[2:], chunksize=4):
            print(path, inside, total)
