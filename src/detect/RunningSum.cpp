#include "detect/RunningSum.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varnok {
namespace {

// Up to 2^24 every single-precision sum of levels is exact.
constexpr std::uint32_t kExactLimit = 1u << 24;

// A block of the sequence is 16 levels; 16 blocks make a group, emulated
// side by side.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kGroup = kBlock * kBlock;
// Step sizes up to 2^14 fit the 16-bit lanes.
constexpr int kLargestShift = 14;

__attribute__((target_clones("avx2", "default"))) std::uint32_t exactSum(const std::uint8_t* __restrict levels,
                                                                          std::size_t count)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += levels[i];
    return sum;
}

float addPlainly(float sum, const std::uint8_t* levels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<float>(levels[i]);
    return sum;
}

// A sum of 2^24 or more as q steps of u = 2^shift, the spacing of single
// precision numbers of its power of two: q lies in [2^23, 2^24).
struct Steps {
    std::uint64_t q;
    int shift;
};

Steps stepsOf(float sum)
{
    int exponent = 0;
    std::frexp(sum, &exponent);  // sum = m * 2^exponent, m in [0.5, 1)
    const int shift = exponent - 24;
    return {static_cast<std::uint64_t>(sum) >> shift, shift};
}

#if defined(__x86_64__)
// Inside one power of two the spacing u is fixed, so adding a level v to a
// sum of q steps adds floor(v / u) steps, one more when the rest is over
// u / 2, and on a tie one more only when that makes q even. What a block
// adds therefore depends on its levels and on whether q is even at its
// start: each of the 16 lanes runs one block from both starts.
__attribute__((target("avx2"))) void emulateGroup(const std::uint8_t* levels, int shift, std::uint16_t added[2][kBlock])
{
    // Lane j takes element i of block j at step i: a 16 x 16 byte transpose.
    __m128i rows[kBlock];
    for (std::size_t j = 0; j < kBlock; ++j)
        rows[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + j * kBlock));
    for (int width = 1; width < 16; width *= 2) {
        __m128i next[kBlock];
        for (std::size_t j = 0; j < kBlock / 2; ++j) {
            const __m128i a = rows[2 * j];
            const __m128i b = rows[2 * j + 1];
            switch (width) {
            case 1:
                next[j] = _mm_unpacklo_epi8(a, b);
                next[j + 8] = _mm_unpackhi_epi8(a, b);
                break;
            case 2:
                next[j] = _mm_unpacklo_epi16(a, b);
                next[j + 8] = _mm_unpackhi_epi16(a, b);
                break;
            case 4:
                next[j] = _mm_unpacklo_epi32(a, b);
                next[j + 8] = _mm_unpackhi_epi32(a, b);
                break;
            default:
                next[j] = _mm_unpacklo_epi64(a, b);
                next[j + 8] = _mm_unpackhi_epi64(a, b);
                break;
            }
        }
        std::copy(next, next + kBlock, rows);
    }
    // Lane j of every register is block j; register r holds the element
    // whose index is r with its four bits reversed.
    constexpr int kElementAt[kBlock] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    const int u = 1 << shift;
    const __m256i mask = _mm256_set1_epi16(static_cast<short>(u - 1));
    const __m256i half = _mm256_set1_epi16(static_cast<short>(u / 2));
    const __m256i one = _mm256_set1_epi16(1);
    const __m128i count = _mm_cvtsi32_si128(shift);
    __m256i parity[2] = {_mm256_setzero_si256(), one};
    __m256i sum[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (std::size_t i = 0; i < kBlock; ++i) {
        const __m256i v = _mm256_cvtepu8_epi16(rows[kElementAt[i]]);
        const __m256i whole = _mm256_srl_epi16(v, count);
        const __m256i rest = _mm256_and_si256(v, mask);
        const __m256i over = _mm256_cmpgt_epi16(rest, half);  // -1 where the rest rounds up
        const __m256i tie = _mm256_cmpeq_epi16(rest, half);
        for (int start = 0; start < 2; ++start) {
            // On a tie, one more step when q + whole is odd.
            const __m256i odd = _mm256_and_si256(_mm256_xor_si256(parity[start], whole), one);
            const __m256i step = _mm256_sub_epi16(_mm256_add_epi16(whole, _mm256_and_si256(odd, tie)), over);
            sum[start] = _mm256_add_epi16(sum[start], step);
            parity[start] = _mm256_and_si256(_mm256_add_epi16(parity[start], step), one);
        }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(added[0]), sum[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(added[1]), sum[1]);
}
#endif

}  // namespace

float runningSum(const std::uint8_t* levels, std::size_t count)
{
    // Exact in whole chunks while the sum stays within 2^24, then level by
    // level up to the first that takes it past.
    std::size_t i = 0;
    std::uint32_t exact = 0;
    for (const std::size_t chunk : {std::size_t{4096}, std::size_t{64}, std::size_t{1}}) {
        for (std::uint32_t part = 0; count - i >= chunk && exact + (part = exactSum(levels + i, chunk)) <= kExactLimit;
             i += chunk)
            exact += part;
    }
    float sum = static_cast<float>(exact);
    if (i < count)
        sum += static_cast<float>(levels[i++]);  // now 2^24 or more
#if defined(__x86_64__)
    if (sum >= static_cast<float>(kExactLimit) && __builtin_cpu_supports("avx2")) {
        while (count - i >= kGroup) {
            Steps steps = stepsOf(sum);
            if (steps.shift > kLargestShift)
                break;  // sums that large are left to the plain loop
            std::uint16_t added[2][kBlock];
            emulateGroup(levels + i, steps.shift, added);
            std::size_t block = 0;
            for (; block < kBlock; ++block) {
                const std::uint64_t q = steps.q + added[steps.q & 1][block];
                if (q >= kExactLimit)
                    break;  // the block reaches the next power of two
                steps.q = q;
            }
            sum = std::ldexp(static_cast<float>(steps.q), steps.shift);
            i += block * kBlock;
            if (block < kBlock) {
                // The rest of the group is added plainly, with the new spacing.
                sum = addPlainly(sum, levels + i, (kBlock - block) * kBlock);
                i += (kBlock - block) * kBlock;
            }
        }
    }
#endif
    return addPlainly(sum, levels + i, count - i);
}

}  // namespace varnok
