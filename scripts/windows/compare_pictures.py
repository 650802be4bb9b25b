"""Compares two screenshots with the tolerances of the picture test
(tests/render/picture_test.cpp): a channel may differ by 4, 0.1 % of the
pixels by more, and none by more than 16. Exit status 1 when they differ."""
import sys

import numpy
from PIL import Image

CHANNEL_TOLERANCE = 4
OUTLIER_SHARE = 0.001
LARGEST_DIFFERENCE = 16


def main(first, second):
    a = numpy.asarray(Image.open(first).convert("RGB"), dtype=numpy.int16)
    b = numpy.asarray(Image.open(second).convert("RGB"), dtype=numpy.int16)
    if a.shape != b.shape:
        print(f"sizes differ: {a.shape[1]} x {a.shape[0]} and {b.shape[1]} x {b.shape[0]}")
        return 1
    worst = numpy.abs(a - b).max(axis=2)
    outliers = int((worst > CHANNEL_TOLERANCE).sum())
    share = outliers / worst.size
    print(f"{a.shape[1]} x {a.shape[0]}: {outliers} pixels beyond {CHANNEL_TOLERANCE} "
          f"({share:.4%}), largest difference {int(worst.max())}")
    return 0 if share <= OUTLIER_SHARE and worst.max() <= LARGEST_DIFFERENCE else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
