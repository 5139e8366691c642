// Finds the log's delimiters many bytes at a time, in three tiers that give the same results
// (the tests hold them against each other): Portable, plain C++ for every processor;
// Baseline, the vector instructions every processor of the build's kind has (SSE2 on x86-64,
// NEON on 64-bit ARM; Portable elsewhere); Wide, AVX2 on x86-64, built apart and chosen at run
// time only where the processor has it.
#ifndef DIZ10OVA_LOG_BYTE_SCAN_H_
#define DIZ10OVA_LOG_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/log_format.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define DIZ10OVA_SSE2 1
#if defined(__GNUC__)
#include <immintrin.h>
// Functions for processors with AVX2, POPCNT, BMI1 and BMI2 (every one with AVX2 so far has the
// other three), built for them whatever the build's baseline, and called only where
// HasWideInstructions() (platform/processor.h) says the processor has all four. BMI2 is there
// for its shifts and masks (shlx, shrx, bzhi), never for pdep, which some processors run slowly.
#define DIZ10OVA_WIDE 1
#define DIZ10OVA_WIDE_TARGET __attribute__((target("avx2,popcnt,bmi,bmi2")))
#endif
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define DIZ10OVA_NEON 1
#endif

namespace diz {

constexpr std::size_t kScanBlock = 64;

// A mapped log's pages lie anywhere in memory, and the processor's own prefetcher stops at
// each page's end, so the record walk and the Wide line scan ask for the bytes this far ahead
// of the block they read; the other scans leave it to the processor.
constexpr std::size_t kPrefetchAhead = 2048;

inline void PrefetchAhead(const unsigned char* block) {
#if defined(__GNUC__)
  // A prefetch never faults, so one past the end of the bytes is harmless.
  __builtin_prefetch(block + kPrefetchAhead);
#else
  (void)block;
#endif
}

// The bytes in front of the first 0x1A of a stretch of the log (or all of them when there is
// none): how many line ends they hold, and where that 0x1A stands (`end` when there is none).
// A line end is a CR, or a LF that does not directly follow a CR of the stretch; a LF at its
// first byte counts, as only the caller knows the byte before it.
struct LineScan {
  std::int64_t ends;
  const unsigned char* stop;
};

inline std::int64_t CountLineEnds(const unsigned char* begin, const unsigned char* stop,
                                  bool after_cr) {
  std::int64_t ends = 0;
  for (const unsigned char* p = begin; p != stop; ++p) {
    ends += *p == kCr || (*p == kLf && !after_cr);
    after_cr = *p == kCr;
  }
  return ends;
}

inline const unsigned char* FindEndOfText(const unsigned char* begin, const unsigned char* end) {
  const auto* found =
      static_cast<const unsigned char*>(std::memchr(begin, kEndOfText, end - begin));
  return found != nullptr ? found : end;
}

inline LineScan ScanLinesPortable(const unsigned char* begin, const unsigned char* end) {
  const unsigned char* stop = FindEndOfText(begin, end);
  return {CountLineEnds(begin, stop, false), stop};
}

// The delimiters of one 64-byte block: bit k stands for byte k.
struct BlockMasks {
  std::uint64_t commas;
  std::uint64_t crs;
  std::uint64_t lfs;
  std::uint64_t eots;  // 0x1A, which only the reading of a log once looks at
};

// CR or LF, the bytes that can end a CPS field.
inline std::uint64_t EndsOf(const BlockMasks& masks) { return masks.crs | masks.lfs; }

// The line ends of a block: its CRs, and its LFs that no CR directly precedes, `cr_before`
// being 1 where the byte in front of the block is a CR.
inline std::uint64_t LineEndsOf(const BlockMasks& masks, std::uint64_t cr_before) {
  return masks.crs | (masks.lfs & ~((masks.crs << 1) | cr_before));
}

// The set bits of a mask, without the POPCNT instruction that x86-64's baseline lacks.
inline int CountBitsPortable(std::uint64_t mask) {
  mask -= (mask >> 1) & 0x5555555555555555ULL;
  mask = (mask & 0x3333333333333333ULL) + ((mask >> 2) & 0x3333333333333333ULL);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((mask * 0x0101010101010101ULL) >> 56);
}

inline BlockMasks ScanBlockPortable(const unsigned char* block) {
  BlockMasks masks = {0, 0, 0, 0};
  for (std::size_t k = 0; k < kScanBlock; ++k) {
    masks.commas |= static_cast<std::uint64_t>(block[k] == kComma) << k;
    masks.crs |= static_cast<std::uint64_t>(block[k] == kCr) << k;
    masks.lfs |= static_cast<std::uint64_t>(block[k] == kLf) << k;
    masks.eots |= static_cast<std::uint64_t>(block[k] == kEndOfText) << k;
  }
  return masks;
}

#if defined(DIZ10OVA_SSE2)

// The baseline tier's operations on 16 bytes at once, in which its scans are written once for
// SSE2 and NEON.
using Bytes16 = __m128i;
inline Bytes16 Load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline Bytes16 Splat16(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
inline Bytes16 Equal16(Bytes16 a, Bytes16 b) { return _mm_cmpeq_epi8(a, b); }
inline Bytes16 Or16(Bytes16 a, Bytes16 b) { return _mm_or_si128(a, b); }
// The bits of `a` that are not in `b`.
inline Bytes16 Without16(Bytes16 a, Bytes16 b) { return _mm_andnot_si128(b, a); }
inline Bytes16 Minus16(Bytes16 a, Bytes16 b) { return _mm_sub_epi8(a, b); }
inline bool Any16(Bytes16 a) { return _mm_movemask_epi8(a) != 0; }
// The sum of the 16 bytes.
inline std::int64_t Sum16(Bytes16 a) {
  const __m128i sums = _mm_sad_epu8(a, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

inline std::uint64_t MoveMask(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(d))) << 48;
}

inline int CountBitsBaseline(std::uint64_t mask) { return CountBitsPortable(mask); }

#elif defined(DIZ10OVA_NEON)

using Bytes16 = uint8x16_t;
inline Bytes16 Load16(const unsigned char* p) { return vld1q_u8(p); }
inline Bytes16 Splat16(unsigned char byte) { return vdupq_n_u8(byte); }
inline Bytes16 Equal16(Bytes16 a, Bytes16 b) { return vceqq_u8(a, b); }
inline Bytes16 Or16(Bytes16 a, Bytes16 b) { return vorrq_u8(a, b); }
inline Bytes16 Without16(Bytes16 a, Bytes16 b) { return vbicq_u8(a, b); }
inline Bytes16 Minus16(Bytes16 a, Bytes16 b) { return vsubq_u8(a, b); }
inline bool Any16(Bytes16 a) { return vmaxvq_u8(a) != 0; }
inline std::int64_t Sum16(Bytes16 a) { return vaddlvq_u8(a); }

// NEON has no movemask: weight each lane's 0xFF by its bit and add neighbours up in three
// pairwise steps until 64 bits are left.
inline std::uint64_t MoveMask(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits)),
                             vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits)));
  sum = vpaddq_u8(sum, sum);
  return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

inline int CountBitsBaseline(std::uint64_t mask) {
  return static_cast<int>(vaddv_u8(vcnt_u8(vcreate_u8(mask))));
}

#endif

#if defined(DIZ10OVA_SSE2) || defined(DIZ10OVA_NEON)

// A CR, or a LF whose byte before (`before`, the same lanes one byte back) is no CR: 0xFF.
inline Bytes16 LineEnds(Bytes16 bytes, Bytes16 before) {
  const Bytes16 cr = Splat16(kCr);
  return Or16(Equal16(bytes, cr), Without16(Equal16(bytes, Splat16(kLf)), Equal16(before, cr)));
}

// The first byte is taken alone, so that every load of the bytes before stays in the stretch.
// Each lane adds at most 1 per load, 4 per block, so the byte-wide counters are summed before
// 64 blocks can overflow them.
inline LineScan ScanLinesBaseline(const unsigned char* begin, const unsigned char* end) {
  if (static_cast<std::size_t>(end - begin) <= kScanBlock) return ScanLinesPortable(begin, end);
  if (*begin == kEndOfText) return {0, begin};
  const Bytes16 eot = Splat16(kEndOfText);
  std::int64_t ends = *begin == kCr || *begin == kLf;
  const unsigned char* p = begin + 1;
  bool stopped = false;
  while (!stopped && static_cast<std::size_t>(end - p) >= kScanBlock) {
    Bytes16 counts = Splat16(0);
    for (int k = 0; k < 63 && static_cast<std::size_t>(end - p) >= kScanBlock; ++k) {
      Bytes16 bytes[4];
      Bytes16 before[4];
      for (std::ptrdiff_t j = 0; j < 4; ++j) {
        bytes[j] = Load16(p + 16 * j);
        before[j] = Load16(p + 16 * j - 1);
      }
      const Bytes16 eots = Or16(Or16(Equal16(bytes[0], eot), Equal16(bytes[1], eot)),
                                Or16(Equal16(bytes[2], eot), Equal16(bytes[3], eot)));
      if (Any16(eots)) {
        stopped = true;
        break;
      }
      for (std::ptrdiff_t j = 0; j < 4; ++j)
        counts = Minus16(counts, LineEnds(bytes[j], before[j]));
      p += kScanBlock;
    }
    ends += Sum16(counts);
  }
  const unsigned char* stop = FindEndOfText(p, end);
  return {ends + CountLineEnds(p, stop, p[-1] == kCr), stop};
}

inline BlockMasks ScanBlockBaseline(const unsigned char* block) {
  const Bytes16 comma = Splat16(kComma);
  const Bytes16 cr = Splat16(kCr);
  const Bytes16 lf = Splat16(kLf);
  const Bytes16 eot = Splat16(kEndOfText);
  Bytes16 commas[4];
  Bytes16 crs[4];
  Bytes16 lfs[4];
  Bytes16 eots[4];
  for (std::ptrdiff_t j = 0; j < 4; ++j) {
    const Bytes16 bytes = Load16(block + 16 * j);
    commas[j] = Equal16(bytes, comma);
    crs[j] = Equal16(bytes, cr);
    lfs[j] = Equal16(bytes, lf);
    eots[j] = Equal16(bytes, eot);
  }
  return {MoveMask(commas[0], commas[1], commas[2], commas[3]),
          MoveMask(crs[0], crs[1], crs[2], crs[3]), MoveMask(lfs[0], lfs[1], lfs[2], lfs[3]),
          MoveMask(eots[0], eots[1], eots[2], eots[3])};
}

#else

inline LineScan ScanLinesBaseline(const unsigned char* begin, const unsigned char* end) {
  return ScanLinesPortable(begin, end);
}
inline BlockMasks ScanBlockBaseline(const unsigned char* block) { return ScanBlockPortable(block); }
inline int CountBitsBaseline(std::uint64_t mask) { return CountBitsPortable(mask); }

#endif

#if defined(DIZ10OVA_WIDE)

DIZ10OVA_WIDE_TARGET inline std::uint64_t WideMask(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

DIZ10OVA_WIDE_TARGET inline BlockMasks ScanBlockWide(const unsigned char* block) {
  const __m256i comma = _mm256_set1_epi8(static_cast<char>(kComma));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i eot = _mm256_set1_epi8(static_cast<char>(kEndOfText));
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  return {WideMask(_mm256_cmpeq_epi8(low, comma), _mm256_cmpeq_epi8(high, comma)),
          WideMask(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
          WideMask(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf)),
          WideMask(_mm256_cmpeq_epi8(low, eot), _mm256_cmpeq_epi8(high, eot))};
}

DIZ10OVA_WIDE_TARGET inline int CountBitsWide(std::uint64_t mask) {
  return __builtin_popcountll(mask);
}

// A CR, or a LF whose byte before (`before`, the same lanes one byte back) is no CR: 0xFF.
DIZ10OVA_WIDE_TARGET inline __m256i LineEndsWide(__m256i bytes, __m256i before) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  return _mm256_or_si256(
      _mm256_cmpeq_epi8(bytes, cr),
      _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(bytes, lf)));
}

// ScanLinesBaseline with 32-byte registers. Each lane adds at most 2 per block, so the byte-wide
// counters are summed before 128 blocks can overflow them.
DIZ10OVA_WIDE_TARGET inline LineScan ScanLinesWide(const unsigned char* begin,
                                                   const unsigned char* end) {
  if (static_cast<std::size_t>(end - begin) <= kScanBlock) return ScanLinesPortable(begin, end);
  if (*begin == kEndOfText) return {0, begin};
  const __m256i eot = _mm256_set1_epi8(static_cast<char>(kEndOfText));
  const __m256i zero = _mm256_setzero_si256();
  std::int64_t ends = *begin == kCr || *begin == kLf;
  const unsigned char* p = begin + 1;
  bool stopped = false;
  while (!stopped && static_cast<std::size_t>(end - p) >= kScanBlock) {
    __m256i counts = zero;
    for (int k = 0; k < 127 && static_cast<std::size_t>(end - p) >= kScanBlock; ++k) {
      PrefetchAhead(p);
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      if (!_mm256_testz_si256(
              _mm256_or_si256(_mm256_cmpeq_epi8(low, eot), _mm256_cmpeq_epi8(high, eot)),
              _mm256_set1_epi8(-1))) {
        stopped = true;
        break;
      }
      const __m256i low_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
      const __m256i high_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 31));
      counts = _mm256_sub_epi8(counts, LineEndsWide(low, low_before));
      counts = _mm256_sub_epi8(counts, LineEndsWide(high, high_before));
      p += kScanBlock;
    }
    const __m256i sums = _mm256_sad_epu8(counts, zero);
    ends += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
            _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
  }
  const unsigned char* stop = FindEndOfText(p, end);
  return {ends + CountLineEnds(p, stop, p[-1] == kCr), stop};
}

#endif

}  // namespace diz

#endif  // DIZ10OVA_LOG_BYTE_SCAN_H_
