// How a raw video format lies in memory, as the scaler sees it: each plane
// a grid of pixels of 1 to 4 interleaved samples of 1 or 2 bytes.
#ifndef BRESENHAM_GST_PLANE_LAYOUT_H
#define BRESENHAM_GST_PLANE_LAYOUT_H

#include <gst/video/video.h>

struct PlaneLayout {
  int channels;         // samples per pixel in this plane, padding included
  int bytesPerSample;   // 1 or 2
  int component;        // a component of the plane, for its size in GstVideoInfo
};

struct FormatLayout {
  int planeCount;
  PlaneLayout planes[GST_VIDEO_MAX_PLANES];
};

// Fills `layout` and returns true when every plane of `format` is made of
// whole native-endian samples of 8 or 16 bits, 1 to 4 a pixel, that can be
// scaled as one plane of interleaved pixels; false for packed sub-byte,
// macro-pixel (4:2:2 packed), tiled, palette and opposite-endian formats.
bool formatLayoutOf(GstVideoFormat format, FormatLayout* layout);

// The raw formats that formatLayoutOf accepts, as a "format" list for caps.
GstCaps* scalableFormatsCaps();

#endif
