"""What Python users see is what scale-compare reports: the round trip of
data/coffee.jpg through scale(), down to a scale and back, differs from
the photograph by the total that comparison.txt gives for that scale, both
on the interleaved image and plane by plane as the harness scales it."""
import os
import re

import cv2
import numpy as np
import pytest

from bresenham_scaler import scale

PHOTO = os.path.join(os.environ["SAMPLE_DATA_DIR"], "coffee.jpg")
REPORT = os.path.join(os.environ["FIXTURE_DIR"], "comparison-coffee.txt")


def reported_total(percent):
    with open(REPORT) as report:
        for line in report:
            found = re.match(r"Scale: (\d+)%\t Bresenham: (\d+)\t", line)
            if found and int(found[1]) == percent:
                return int(found[2])
    raise LookupError(f"no line for {percent}% in {REPORT}")


def scaled_size(width, height, percent):
    # The harness rounds scaled widths to a multiple of 4.
    unrounded = width * percent // 100
    return max(4, 4 * ((unrounded + 1) // 4)), max(1, height * percent // 100)


def total_difference(original, result):
    return int(np.abs(original.astype(np.int64) - result).sum())


@pytest.mark.parametrize("percent", [1, 37, 100, 233, 499])
def test_round_trip_totals_match_the_report(percent):
    photo = cv2.imread(PHOTO)
    full_size = photo.shape[1], photo.shape[0]
    small = scaled_size(*full_size, percent)
    interleaved = scale(scale(photo, small), full_size)
    planewise = cv2.merge([scale(scale(plane, small), full_size) for plane in cv2.split(photo)])
    np.testing.assert_array_equal(interleaved, planewise)
    assert total_difference(photo, interleaved) == reported_total(percent)
