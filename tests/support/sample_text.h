// Planes written as text for table-driven tests: samples separated by
// spaces, rows by " / ", top row first.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "scaler_oracle.h"

struct TextPlane {
  Samples samples;  // rows concatenated
  int width = 0;
  int height = 0;
};

inline TextPlane parsePlane(const std::string& text) {
  TextPlane plane;
  std::istringstream rows(text);
  std::string rowText;
  while (std::getline(rows, rowText, '/')) {
    std::istringstream values(rowText);
    int value;
    int width = 0;
    while (values >> value) {
      plane.samples.push_back(static_cast<uint8_t>(value));
      ++width;
    }
    plane.width = width;
    ++plane.height;
  }
  return plane;
}
