// The scaler's output in closed form, one division per sample, written
// again here so that the package is checked against something other than
// the library it calls.
//
// Along an axis of S source and D destination samples, destination i comes
// from source i * S / D (truncated), averaged (floor mean) with the next
// source sample when the remainder i * S % D reaches floor(D * midFactor);
// an axis that keeps or gains length ends with D / (2 * S) + 1 copies of
// its last sample. Channels are independent; the rows are scaled first,
// then the same rule picks and averages whole scaled rows.

function threshold(length, midFactor) {
  const factor = Math.fround(midFactor) >= 0.5 ? Math.fround(midFactor) : 0.5;
  const product = length * factor;
  return product >= 2 ** 31 ? Infinity : Math.floor(product);
}

export function positions(srcLength, dstLength, midFactor) {
  const limit = threshold(dstLength, midFactor);
  const tail = dstLength < srcLength ? 0 : Math.floor(dstLength / (2 * srcLength)) + 1;
  const result = [];
  for (let i = 0; i < dstLength; ++i) {
    if (i >= dstLength - tail) {
      result.push({ whole: srcLength - 1, blend: false });
    } else {
      const exact = i * srcLength;
      result.push({ whole: Math.floor(exact / dstLength), blend: exact % dstLength >= limit });
    }
  }
  return result;
}

// Packed dstWidth x channels x dstHeight samples of the pixels' own type.
export function closedForm(pixels, { width, height, channels, stride = width * channels },
                           { width: dstWidth, height: dstHeight, midFactor = 0.5 }) {
  const across = positions(width, dstWidth, midFactor);
  const down = positions(height, dstHeight, midFactor);
  const out = new pixels.constructor(dstWidth * channels * dstHeight);
  let o = 0;
  for (const { whole: y, blend: yBlend } of down) {
    for (const { whole: x, blend: xBlend } of across) {
      for (let c = 0; c < channels; ++c) {
        const at = (row, column) => pixels[row * stride + column * channels + c];
        const alongRow = (row) => (xBlend ? (at(row, x) + at(row, x + 1)) >> 1 : at(row, x));
        out[o++] = yBlend ? (alongRow(y) + alongRow(y + 1)) >> 1 : alongRow(y);
      }
    }
  }
  return out;
}
