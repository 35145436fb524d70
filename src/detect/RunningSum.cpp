#include "detect/RunningSum.h"

#include <bit>
#include <cmath>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varnok {
namespace {

// Up to 2^24 every single-precision sum of levels is exact.
constexpr std::uint32_t kExactLimit = 1u << 24;

// Levels are emulated 64 at a time, one bit of each in a 64-bit word.
constexpr std::size_t kBlock = 64;
// Up to a step of 2^7 the bit of a level that says whether it adds an odd
// number of whole steps is a bit of its byte.
constexpr int kLargestShift = 7;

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

// Inside one power of two the spacing u is fixed, and adding a level
// v = w u + r to a sum of q steps adds w steps, one more when r is over u / 2,
// and on a tie (r = u / 2) one more only when q + w is odd: a tie always
// leaves q even. What a block of levels adds is therefore the sum of its w,
// the count of its levels over half a step, and the ties that round up, which
// follow from the parity of q as it goes along, bit by bit.
struct BlockBits {
    std::uint64_t oddWhole = 0;  // w is odd
    std::uint64_t over = 0;      // r > u / 2
    std::uint64_t tie = 0;       // r = u / 2
    std::uint64_t wholeSum = 0;  // the sum of the w
};

// Bit k: the exclusive-or of bits 0 to k.
std::uint64_t prefixParity(std::uint64_t bits)
{
    for (int span = 1; span < 64; span *= 2)
        bits ^= bits << span;
    return bits;
}

std::uint64_t stepsAdded(const BlockBits& block, std::uint64_t q)
{
    // Without ties the parity of q flips where w + [r > u / 2] is odd.
    const std::uint64_t flips = block.oddWhole ^ block.over;
    const std::uint64_t startParity = (q & 1) ? ~std::uint64_t{0} : 0;
    const std::uint64_t before = (prefixParity(flips) << 1) ^ startParity;  // parity before level k
    const std::uint64_t after = before ^ flips;
    // A tie starts the parity again from even: before level k it is `before`
    // exclusive-or'd with `after` at the latest tie ahead of k. That value is
    // carried from each tie to the next by an addition: a one put just past
    // a tie runs up through the levels that are not ties and stops on the
    // next tie.
    const std::uint64_t notTie = ~block.tie;
    const std::uint64_t atLatestTie = (notTie + ((after & block.tie) << 1)) ^ notTie;
    const std::uint64_t tiesUp = block.tie & (before ^ atLatestTie ^ block.oddWhole);
    return block.wholeSum + static_cast<std::uint64_t>(std::popcount(block.over) + std::popcount(tiesUp));
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) BlockBits blockBits(const std::uint8_t* levels, int shift)
{
    const __m128i down = _mm_cvtsi32_si128(shift);
    const __m128i up = _mm_cvtsi32_si128(kLargestShift - shift);
    const __m256i restMask = _mm256_set1_epi8(static_cast<char>((1 << shift) - 1));
    const __m256i wholeMask = _mm256_set1_epi8(static_cast<char>(0xff >> shift));
    const __m256i half = _mm256_set1_epi8(static_cast<char>(1 << (shift - 1)));
    const __m256i overHalf = _mm256_set1_epi8(static_cast<char>((1 << (shift - 1)) + 1));
    const __m256i zero = _mm256_setzero_si256();
    BlockBits bits;
    __m256i wholeSums = zero;
    for (int part = 0; part < 2; ++part) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + 32 * part));
        const __m256i rest = _mm256_and_si256(v, restMask);
        // Bit `shift` of each byte moved up to its top bit; 16-bit shifts
        // leave every byte's top bit from its own byte.
        const auto oddWhole = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_sll_epi16(v, up)));
        const auto over = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(rest, overHalf), rest)));
        const auto tie = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(rest, half)));
        bits.oddWhole |= std::uint64_t{oddWhole} << (32 * part);
        bits.over |= std::uint64_t{over} << (32 * part);
        bits.tie |= std::uint64_t{tie} << (32 * part);
        const __m256i whole = _mm256_and_si256(_mm256_srl_epi16(v, down), wholeMask);
        wholeSums = _mm256_add_epi64(wholeSums, _mm256_sad_epu8(whole, zero));
    }
    const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(wholeSums), _mm256_extracti128_si256(wholeSums, 1));
    const __m128i total = _mm_add_epi64(pairs, _mm_unpackhi_epi64(pairs, pairs));
    bits.wholeSum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(total));
    return bits;
}

// Adds whole blocks while the sum's spacing allows; returns how many levels
// it added.
__attribute__((target("avx2"))) std::size_t addBlocks(float& sum, const std::uint8_t* levels, std::size_t count)
{
    std::size_t i = 0;
    while (count - i >= kBlock) {
        Steps steps = stepsOf(sum);
        if (steps.shift > kLargestShift)
            break;  // sums that large are left to the plain loop
        for (; count - i >= kBlock; i += kBlock) {
            const std::uint64_t q = steps.q + stepsAdded(blockBits(levels + i, steps.shift), steps.q);
            if (q >= kExactLimit)
                break;  // the block reaches the next power of two
            steps.q = q;
        }
        sum = std::ldexp(static_cast<float>(steps.q), steps.shift);
        if (count - i >= kBlock) {
            sum = addPlainly(sum, levels + i, kBlock);  // with the new spacing
            i += kBlock;
        }
    }
    return i;
}
#endif

}  // namespace

float runningSum(const std::uint8_t* levels, std::size_t count, float sum)
{
    std::size_t i = 0;
    if (sum < static_cast<float>(kExactLimit)) {
        // Exact in whole chunks while the sum stays within 2^24, then level
        // by level up to the first that takes it past.
        auto exact = static_cast<std::uint32_t>(sum);
        for (const std::size_t chunk : {std::size_t{4096}, std::size_t{64}, std::size_t{1}}) {
            for (std::uint32_t part = 0;
                 count - i >= chunk && exact + (part = exactSum(levels + i, chunk)) <= kExactLimit; i += chunk)
                exact += part;
        }
        sum = static_cast<float>(exact);
        if (i < count)
            sum += static_cast<float>(levels[i++]);  // now 2^24 or more
    }
#if defined(__x86_64__)
    if (sum >= static_cast<float>(kExactLimit) && __builtin_cpu_supports("avx2"))
        i += addBlocks(sum, levels + i, count - i);
#endif
    return addPlainly(sum, levels + i, count - i);
}

}  // namespace varnok
