#include "scaled_caps.h"

#include <gst/video/video.h>

GstCaps* scaledCapsOf(GstCaps* caps, GstCaps* filter) {
  GstCaps* result = gst_caps_new_empty();
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    GstStructure* structure = gst_caps_get_structure(caps, i);
    GstCapsFeatures* features = gst_caps_get_features(caps, i);
    if (i > 0 && gst_caps_is_subset_structure_full(result, structure, features)) continue;
    structure = gst_structure_copy(structure);
    if (!gst_caps_features_is_any(features) &&
        gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY)) {
      gst_structure_set(structure, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height",
                        GST_TYPE_INT_RANGE, 1, G_MAXINT, nullptr);
      if (gst_structure_has_field(structure, "pixel-aspect-ratio"))
        gst_structure_set(structure, "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT,
                          G_MAXINT, 1, nullptr);
    }
    gst_caps_append_structure_full(result, structure, gst_caps_features_copy(features));
  }
  if (filter != nullptr) {
    GstCaps* both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(result);
    result = both;
  }
  return result;
}

namespace {

bool overflowed(GstBaseTransform* element, gboolean fine) {
  if (!fine)
    GST_ELEMENT_ERROR(element, CORE, NEGOTIATION, (nullptr),
                      ("Error calculating the output scaled size - integer overflow"));
  return !fine;
}

// `field` of a copy of `outs` fixated nearest to `target`.
int nearestInt(const GstStructure* outs, const char* field, int target) {
  GstStructure* trial = gst_structure_copy(outs);
  gst_structure_fixate_field_nearest_int(trial, field, target);
  int value = 0;
  gst_structure_get_int(trial, field, &value);
  gst_structure_free(trial);
  return value;
}

// The pixel-aspect-ratio nearest to n/d that `outs` (with `par` when it has
// none) allows.
void nearestPar(const GstStructure* outs, const GValue* par, int n, int d, int* setN, int* setD) {
  GstStructure* trial = gst_structure_copy(outs);
  if (!gst_structure_has_field(trial, "pixel-aspect-ratio"))
    gst_structure_set_value(trial, "pixel-aspect-ratio", par);
  gst_structure_fixate_field_nearest_fraction(trial, "pixel-aspect-ratio", n, d);
  gst_structure_get_fraction(trial, "pixel-aspect-ratio", setN, setD);
  gst_structure_free(trial);
}

// A square pixel-aspect-ratio is written only where the caps name one.
void setPar(GstStructure* outs, int n, int d) {
  if (gst_structure_has_field(outs, "pixel-aspect-ratio") || n != d)
    gst_structure_set(outs, "pixel-aspect-ratio", GST_TYPE_FRACTION, n, d, nullptr);
}

void fixateSizes(GstBaseTransform* element, const GstStructure* ins, GstStructure* outs,
                 const GValue* fromPar, const GValue* toPar) {
  const int fromParN = gst_value_get_fraction_numerator(fromPar);
  const int fromParD = gst_value_get_fraction_denominator(fromPar);
  int fromW = 0, fromH = 0, w = 0, h = 0;
  gst_structure_get_int(ins, "width", &fromW);
  gst_structure_get_int(ins, "height", &fromH);
  gst_structure_get_int(outs, "width", &w);
  gst_structure_get_int(outs, "height", &h);

  // Both sizes fixed: only the pixel-aspect-ratio is left to choose.
  if (w && h) {
    guint n, d;
    if (!gst_value_is_fixed(toPar) &&
        gst_video_calculate_display_ratio(&n, &d, fromW, fromH, fromParN, fromParD, w, h)) {
      if (gst_structure_has_field(outs, "pixel-aspect-ratio"))
        gst_structure_fixate_field_nearest_fraction(outs, "pixel-aspect-ratio", n, d);
      else if (n != d)
        gst_structure_set(outs, "pixel-aspect-ratio", GST_TYPE_FRACTION, n, d, nullptr);
    }
    return;
  }

  int darN, darD, num, den, toParN, toParD;
  if (overflowed(element, gst_util_fraction_multiply(fromW, fromH, fromParN, fromParD, &darN, &darD)))
    return;

  // One size fixed: the other one, and a pixel-aspect-ratio, as near the
  // display aspect ratio as allowed.
  if (h || w) {
    const bool heightFixed = h != 0;
    const char* freeField = heightFixed ? "width" : "height";
    const int fixedSize = heightFixed ? h : w;
    const int fromFree = heightFixed ? fromW : fromH;
    // The free size for a display aspect ratio darN/darD over a pixel
    // aspect ratio parN/parD.
    auto freeSizeFor = [&](int parN, int parD, int* size) {
      if (overflowed(element, gst_util_fraction_multiply(darN, darD, parD, parN, &num, &den)))
        return false;
      *size = heightFixed ? static_cast<int>(gst_util_uint64_scale_int_round(fixedSize, num, den))
                          : static_cast<int>(gst_util_uint64_scale_int_round(fixedSize, den, num));
      return true;
    };
    int size;
    if (gst_value_is_fixed(toPar)) {
      if (freeSizeFor(gst_value_get_fraction_numerator(toPar),
                      gst_value_get_fraction_denominator(toPar), &size))
        gst_structure_fixate_field_nearest_int(outs, freeField, size);
      return;
    }
    // Keep the input's free size if allowed, and the display aspect ratio
    // by the pixel-aspect-ratio.
    const int setFree = nearestInt(outs, freeField, fromFree);
    const gboolean fine = heightFixed
        ? gst_util_fraction_multiply(darN, darD, h, setFree, &toParN, &toParD)
        : gst_util_fraction_multiply(darN, darD, setFree, w, &toParN, &toParD);
    if (overflowed(element, fine)) return;
    int setParN, setParD;
    nearestPar(outs, toPar, toParN, toParD, &setParN, &setParD);
    if (setParN == toParN && setParD == toParD) {
      gst_structure_set(outs, freeField, G_TYPE_INT, setFree, nullptr);
      setPar(outs, setParN, setParD);
      return;
    }
    // Otherwise the free size for the pixel-aspect-ratio that is allowed.
    if (!freeSizeFor(setParN, setParD, &size)) return;
    gst_structure_fixate_field_nearest_int(outs, freeField, size);
    setPar(outs, setParN, setParD);
    return;
  }

  if (gst_value_is_fixed(toPar)) {
    toParN = gst_value_get_fraction_numerator(toPar);
    toParD = gst_value_get_fraction_denominator(toPar);
    if (overflowed(element, gst_util_fraction_multiply(darN, darD, toParN, toParD, &num, &den)))
      return;
    // Keep the input height if allowed, and the width that keeps the
    // display aspect ratio.
    int setH = nearestInt(outs, "height", fromH);
    w = static_cast<int>(gst_util_uint64_scale_int_round(setH, num, den));
    GstStructure* trial = gst_structure_copy(outs);
    gst_structure_set(trial, "height", G_TYPE_INT, setH, nullptr);
    int setW = nearestInt(trial, "width", w);
    gst_structure_free(trial);
    if (setW == w) {
      gst_structure_set(outs, "width", G_TYPE_INT, setW, "height", G_TYPE_INT, setH, nullptr);
      return;
    }
    const int firstW = setW, firstH = setH;
    // Else the input width and the height that keeps it.
    setW = nearestInt(outs, "width", fromW);
    h = static_cast<int>(gst_util_uint64_scale_int_round(setW, den, num));
    trial = gst_structure_copy(outs);
    gst_structure_set(trial, "width", G_TYPE_INT, setW, nullptr);
    setH = nearestInt(trial, "height", h);
    gst_structure_free(trial);
    if (setH == h) {
      gst_structure_set(outs, "width", G_TYPE_INT, setW, "height", G_TYPE_INT, setH, nullptr);
      return;
    }
    // Else whichever of the two comes nearer the display aspect ratio.
    if (static_cast<gint64>(setW) * ABS(setH - h) < static_cast<gint64>(ABS(firstW - w)) * firstH)
      gst_structure_set(outs, "width", G_TYPE_INT, setW, "height", G_TYPE_INT, setH, nullptr);
    else
      gst_structure_set(outs, "width", G_TYPE_INT, firstW, "height", G_TYPE_INT, firstH, nullptr);
    return;
  }

  // Nothing fixed: the input sizes if allowed, with the pixel-aspect-ratio
  // that keeps the display aspect ratio.
  const int setH = nearestInt(outs, "height", fromH);
  GstStructure* trial = gst_structure_copy(outs);
  gst_structure_set(trial, "height", G_TYPE_INT, setH, nullptr);
  const int setW = nearestInt(trial, "width", fromW);
  gst_structure_free(trial);
  if (overflowed(element, gst_util_fraction_multiply(darN, darD, setH, setW, &toParN, &toParD)))
    return;
  int setParN, setParD;
  nearestPar(outs, toPar, toParN, toParD, &setParN, &setParD);
  int width = setW, height = setH;
  if (setParN != toParN || setParD != toParD) {
    if (overflowed(element, gst_util_fraction_multiply(darN, darD, setParD, setParN, &num, &den)))
      return;
    // The width for that pixel-aspect-ratio, else the height.
    w = static_cast<int>(gst_util_uint64_scale_int_round(setH, num, den));
    h = static_cast<int>(gst_util_uint64_scale_int_round(setW, den, num));
    if (nearestInt(outs, "width", w) == w)
      width = w;
    else if (nearestInt(outs, "height", h) == h)
      height = h;
  }
  gst_structure_set(outs, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
  setPar(outs, setParN, setParD);
}

}  // namespace

GstCaps* fixateScaledCaps(GstBaseTransform* element, GstPadDirection direction, GstCaps* caps,
                          GstCaps* othercaps) {
  othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
  const GstStructure* ins = gst_caps_get_structure(caps, 0);
  GstStructure* outs = gst_caps_get_structure(othercaps, 0);
  const GValue* fromPar = gst_structure_get_value(ins, "pixel-aspect-ratio");
  const GValue* toPar = gst_structure_get_value(outs, "pixel-aspect-ratio");
  GValue squarePar = G_VALUE_INIT, anyPar = G_VALUE_INIT, outPar = G_VALUE_INIT;
  g_value_init(&squarePar, GST_TYPE_FRACTION);
  gst_value_set_fraction(&squarePar, 1, 1);
  // A missing pixel-aspect-ratio is square on the input side; on the output
  // side it is free when fixating from the sink pad, square from the source.
  if (fromPar == nullptr) fromPar = &squarePar;
  if (toPar == nullptr) {
    if (direction == GST_PAD_SINK) {
      g_value_init(&anyPar, GST_TYPE_FRACTION_RANGE);
      gst_value_set_fraction_range_full(&anyPar, 1, G_MAXINT, G_MAXINT, 1);
      toPar = &anyPar;
    } else {
      gst_structure_set(outs, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
      toPar = &squarePar;
    }
  }
  // Copied, since fixating writes into `outs`, which may hold toPar.
  g_value_init(&outPar, G_VALUE_TYPE(toPar));
  g_value_copy(toPar, &outPar);
  if (gst_value_is_fixed(fromPar) && G_VALUE_TYPE(fromPar) == GST_TYPE_FRACTION)
    fixateSizes(element, ins, outs, fromPar, &outPar);
  g_value_unset(&outPar);
  g_value_unset(&squarePar);
  if (G_IS_VALUE(&anyPar)) g_value_unset(&anyPar);
  return gst_caps_fixate(othercaps);
}
