// The AVX-512 routes of pixels of several bytes (8-bit pixels of 2 to 4
// channels, 16-bit samples of 1 to 4): the single-sample Compress and
// Permute routes, over bytes. A pixel is just pixelBytes consecutive bytes
// to both; only the floor mean knows the sample width.
//
// Compress (shrinks): a chunk of 64 source bytes and the chunk one pixel on
// are loaded, the averaged pixels' bytes blended in, and vpcompressb packs
// the taken bytes side by side. A pixel that straddles two chunks is packed
// in two parts, in order. A row and the row below are averaged chunk by
// chunk before packing, in the same pass.
//
// Permute (enlargements): 64 destination bytes from a 128-byte window by
// vpermt2b, the bytes and their blend partners, then their floor mean.
//
// Loads near the end of the row are masked, so nothing past the row is
// read; stores past the body stay inside the destination row, whose tail
// is written after.
#include "vector_x86_512.h"
#include "row_kernels.h"


namespace {

using avx512::firstBytes;
using avx512::floorMean;
using avx512::loadInRow;
using avx512::storePacked;

// Chunk c of a source row, its averaged pixels blended in.
template <typename Sample>
AVX512 inline __m512i chunkSamples(const uint8_t* src, const ByteMapPlan& bytes, long long rowBytes,
                                   int c) {
  const long long start = static_cast<long long>(c) * 64;
  const __m512i here = loadInRow(src + start, rowBytes - start);
  const __m512i next = loadInRow(src + start + bytes.pixelBytes, rowBytes - start - bytes.pixelBytes);
  return _mm512_mask_blend_epi8(bytes.blendMasks[static_cast<std::size_t>(c)], here,
                                floorMean<Sample>(here, next));
}

// One row into dst; or, kPair, the row below into `below` and the mean of
// both rows into dst, from one pass over the chunks.
template <typename Sample, bool kPair>
AVX512 void compressBytes(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                          const RowPlan& plan) {
  const ByteMapPlan& bytes = columnsOf<ByteMapPlan>(plan);
  const long long rowBytes = static_cast<long long>(plan.srcWidth) * bytes.pixelBytes;
  const long long dstBytes = static_cast<long long>(plan.dstWidth) * bytes.pixelBytes;
  long long at = 0;
  for (int c = 0; c < bytes.chunks; ++c) {
    const __mmask64 pick = bytes.pickMasks[static_cast<std::size_t>(c)];
    if (pick == 0) continue;
    const int count = static_cast<int>(_mm_popcnt_u64(pick));
    __m512i samples = chunkSamples<Sample>(src, bytes, rowBytes, c);
    if constexpr (kPair) {
      const __m512i samplesBelow = chunkSamples<Sample>(srcBelow, bytes, rowBytes, c);
      storePacked(below, at, dstBytes, count, _mm512_maskz_compress_epi8(pick, samplesBelow));
      samples = floorMean<Sample>(samples, samplesBelow);
    }
    storePacked(dst, at, dstBytes, count, _mm512_maskz_compress_epi8(pick, samples));
    at += count;
  }
}

template <typename Sample>
AVX512 void permuteBytes(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  const ByteMapPlan& bytes = columnsOf<ByteMapPlan>(plan);
  const long long rowBytes = static_cast<long long>(plan.srcWidth) * bytes.pixelBytes;
  const long long bodyBytes = static_cast<long long>(plan.steps.bodyLength) * bytes.pixelBytes;
  const __m512i step = _mm512_set1_epi8(static_cast<char>(bytes.pixelBytes));
  for (int g = 0; g < bytes.groups; ++g) {
    const std::size_t group = static_cast<std::size_t>(g);
    const long long base = bytes.groupBases[group];
    const __m512i low = loadInRow(src + base, rowBytes - base);
    const __m512i high = loadInRow(src + base + 64, rowBytes - base - 64);
    const __m512i offsets = _mm512_loadu_si512(&bytes.groupOffsets[group * 64]);
    const __m512i partners = _mm512_mask_add_epi8(offsets, bytes.blendMasks[group], offsets, step);
    const __m512i samples = floorMean<Sample>(_mm512_permutex2var_epi8(low, offsets, high),
                                                 _mm512_permutex2var_epi8(low, partners, high));
    const long long start = static_cast<long long>(g) * 64;
    if (start + 64 <= bodyBytes)
      _mm512_storeu_si512(dst + start, samples);
    else
      _mm512_mask_storeu_epi8(dst + start, firstBytes(bodyBytes - start), samples);
  }
}

}  // namespace

template <typename Sample>
void scaleRowPixelsCompress(Sample* dst, const Sample* src, const RowPlan& plan) {
  compressBytes<Sample, false>(reinterpret_cast<uint8_t*>(dst), nullptr,
                               reinterpret_cast<const uint8_t*>(src), nullptr, plan);
}

template <typename Sample>
void scaleRowPairPixelsCompress(Sample* scan, Sample* ahead, const Sample* src,
                                const Sample* srcBelow, const RowPlan& plan) {
  compressBytes<Sample, true>(reinterpret_cast<uint8_t*>(scan), reinterpret_cast<uint8_t*>(ahead),
                              reinterpret_cast<const uint8_t*>(src),
                              reinterpret_cast<const uint8_t*>(srcBelow), plan);
}

template <typename Sample>
void scaleRowPixelsPermute(Sample* dst, const Sample* src, const RowPlan& plan) {
  permuteBytes<Sample>(reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src),
                       plan);
}


template void scaleRowPixelsCompress(uint8_t*, const uint8_t*, const RowPlan&);
template void scaleRowPixelsCompress(uint16_t*, const uint16_t*, const RowPlan&);
template void scaleRowPairPixelsCompress(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                                         const RowPlan&);
template void scaleRowPairPixelsCompress(uint16_t*, uint16_t*, const uint16_t*, const uint16_t*,
                                         const RowPlan&);
template void scaleRowPixelsPermute(uint8_t*, const uint8_t*, const RowPlan&);
template void scaleRowPixelsPermute(uint16_t*, const uint16_t*, const RowPlan&);
