// The size that the sweep scales an image to at one percentage.
#pragma once

struct ScaledSize {
  int width;
  int height;
};

// height = fullHeight * percent / 100; width likewise, then brought to the
// nearest multiple of 4 (a remainder of 2 going down). A dimension that
// comes out as 0 is raised to the smallest the scaler takes: width 4,
// height 1.
ScaledSize scaledSizeFor(int fullWidth, int fullHeight, int percent);
