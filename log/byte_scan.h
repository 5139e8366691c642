// Finds chosen bytes in the log's buffer many at a time: SSE2 on x86-64, NEON on 64-bit ARM,
// and a portable path that gives the same results everywhere else (and in the tests, which
// hold the two against each other).
#ifndef DIZ10OVA_LOG_BYTE_SCAN_H_
#define DIZ10OVA_LOG_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/line_count.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define DIZ10OVA_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define DIZ10OVA_NEON 1
#endif

namespace diz {

constexpr std::size_t kScanBlock = 64;

// The bytes in front of the first 0x1A of a stretch of the log (or all of them when there is
// none): how many CRs they hold, and where that 0x1A stands (`end` when there is none).
struct LineScan {
  std::int64_t crs;
  const unsigned char* stop;
};

inline LineScan ScanLinesScalar(const unsigned char* begin, const unsigned char* end) {
  const auto* found =
      static_cast<const unsigned char*>(std::memchr(begin, kEndOfText, end - begin));
  const unsigned char* stop = found != nullptr ? found : end;
  std::int64_t crs = 0;
  for (const unsigned char* p = begin; p != stop; ++p) crs += *p == '\r';
  return {crs, stop};
}

// Masks of the commas or the CRs in a 64-byte block: bit k stands for byte k.
inline std::uint64_t ByteMaskScalar(const unsigned char* block, unsigned char byte) {
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < kScanBlock; ++k) {
    mask |= static_cast<std::uint64_t>(block[k] == byte) << k;
  }
  return mask;
}

inline std::uint64_t CommaMaskScalar(const unsigned char* block) {
  return ByteMaskScalar(block, ',');
}
inline std::uint64_t CrMaskScalar(const unsigned char* block) {
  return ByteMaskScalar(block, '\r');
}

#if defined(DIZ10OVA_SSE2)

inline std::uint64_t MoveMask(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(d))) << 48;
}

// One pass for both bytes. Each block's CR matches are added up in byte-wide counters, at most
// 4 per block and counter, so they are summed before 64 blocks can overflow them.
inline LineScan ScanLines(const unsigned char* begin, const unsigned char* end) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  const __m128i zero = _mm_setzero_si128();
  std::int64_t crs = 0;
  const unsigned char* p = begin;
  bool stopped = false;
  while (!stopped && static_cast<std::size_t>(end - p) >= kScanBlock) {
    __m128i counts = zero;
    for (int k = 0; k < 63 && static_cast<std::size_t>(end - p) >= kScanBlock; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
      const __m128i ends =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, eot), _mm_cmpeq_epi8(b, eot)),
                       _mm_or_si128(_mm_cmpeq_epi8(c, eot), _mm_cmpeq_epi8(d, eot)));
      if (_mm_movemask_epi8(ends) != 0) {
        stopped = true;
        break;
      }
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(a, cr));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(b, cr));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(c, cr));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(d, cr));
      p += kScanBlock;
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    crs += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
  const LineScan rest = ScanLinesScalar(p, end);
  return {crs + rest.crs, rest.stop};
}

inline std::uint64_t ByteMask(const unsigned char* block, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  return MoveMask(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), wanted),
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16)), wanted),
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32)), wanted),
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 48)), wanted));
}
inline std::uint64_t CommaMask(const unsigned char* block) { return ByteMask(block, ','); }
inline std::uint64_t CrMask(const unsigned char* block) { return ByteMask(block, '\r'); }

#elif defined(DIZ10OVA_NEON)

// NEON has no movemask: weight each lane's 0xFF by its bit and add neighbours up in three
// pairwise steps until 64 bits are left.
inline std::uint64_t MoveMask(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits)),
                             vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits)));
  sum = vpaddq_u8(sum, sum);
  return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

inline LineScan ScanLines(const unsigned char* begin, const unsigned char* end) {
  const uint8x16_t cr = vdupq_n_u8('\r');
  const uint8x16_t eot = vdupq_n_u8(kEndOfText);
  std::int64_t crs = 0;
  const unsigned char* p = begin;
  bool stopped = false;
  while (!stopped && static_cast<std::size_t>(end - p) >= kScanBlock) {
    uint8x16_t counts = vdupq_n_u8(0);
    for (int k = 0; k < 63 && static_cast<std::size_t>(end - p) >= kScanBlock; ++k) {
      const uint8x16_t a = vld1q_u8(p);
      const uint8x16_t b = vld1q_u8(p + 16);
      const uint8x16_t c = vld1q_u8(p + 32);
      const uint8x16_t d = vld1q_u8(p + 48);
      const uint8x16_t ends = vorrq_u8(vorrq_u8(vceqq_u8(a, eot), vceqq_u8(b, eot)),
                                       vorrq_u8(vceqq_u8(c, eot), vceqq_u8(d, eot)));
      if (vmaxvq_u8(ends) != 0) {
        stopped = true;
        break;
      }
      counts = vsubq_u8(counts, vceqq_u8(a, cr));
      counts = vsubq_u8(counts, vceqq_u8(b, cr));
      counts = vsubq_u8(counts, vceqq_u8(c, cr));
      counts = vsubq_u8(counts, vceqq_u8(d, cr));
      p += kScanBlock;
    }
    crs += vaddlvq_u8(counts);
  }
  const LineScan rest = ScanLinesScalar(p, end);
  return {crs + rest.crs, rest.stop};
}

inline std::uint64_t ByteMask(const unsigned char* block, unsigned char byte) {
  const uint8x16_t wanted = vdupq_n_u8(byte);
  return MoveMask(vceqq_u8(vld1q_u8(block), wanted), vceqq_u8(vld1q_u8(block + 16), wanted),
                  vceqq_u8(vld1q_u8(block + 32), wanted), vceqq_u8(vld1q_u8(block + 48), wanted));
}
inline std::uint64_t CommaMask(const unsigned char* block) { return ByteMask(block, ','); }
inline std::uint64_t CrMask(const unsigned char* block) { return ByteMask(block, '\r'); }

#else

inline LineScan ScanLines(const unsigned char* begin, const unsigned char* end) {
  return ScanLinesScalar(begin, end);
}
inline std::uint64_t CommaMask(const unsigned char* block) { return CommaMaskScalar(block); }
inline std::uint64_t CrMask(const unsigned char* block) { return CrMaskScalar(block); }

#endif

// The two ways to find the delimiters, for code that is written once for both.
struct VectorScan {
  static std::uint64_t Commas(const unsigned char* block) { return CommaMask(block); }
  static std::uint64_t Crs(const unsigned char* block) { return CrMask(block); }
};
struct PortableScan {
  static std::uint64_t Commas(const unsigned char* block) { return CommaMaskScalar(block); }
  static std::uint64_t Crs(const unsigned char* block) { return CrMaskScalar(block); }
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_BYTE_SCAN_H_
