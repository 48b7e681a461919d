// How each method is drawn, in the PNG plots and on report.html alike: a
// colour of its own (twelve that stay apart, one per method of a full
// survey), libyuv's methods dashed, and bresenham, the scaler judged, red
// and drawn thicker, on top of the others.
#pragma once

#include <string>

struct MethodStyle {
  const char* colour;  // "#rrggbb"
  bool dashed;
  bool judged;  // the method the survey is about: thicker, drawn last
};

// A name that is not a method's gets grey.
MethodStyle methodStyle(const std::string& method);
