/*
 * Converts rows between colour and grey, 32 pixels at a time with AVX2 where the processor has it,
 * and pixel by pixel otherwise. The vector versions leave the last pixels of a row, fewer than 32,
 * to the plain loops, which is why those take a starting column. AVX2 shuffles, unpacks and packs
 * work inside each 128-bit half, so the data is laid out with pixels 0-15 in the low half and
 * 16-31 in the high one throughout.
 */
#include "detect/GreyRow.h"

#include "detect/SmoothedGrey.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varnok {
namespace {

void greyRowPlain(const std::uint8_t* bgr, std::uint8_t* grey, int from, int width)
{
    for (int x = from; x < width; ++x)
        grey[x] = greyLevel(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
}

void spreadGreyRowPlain(const std::uint8_t* grey, std::uint8_t* bgr, int from, int width)
{
    for (int x = from; x < width; ++x) {
        bgr[3 * x] = grey[x];
        bgr[3 * x + 1] = grey[x];
        bgr[3 * x + 2] = grey[x];
    }
}

#if defined(__x86_64__)
// For 16 pixels in 48 bytes: where channel `channel` of each pixel lies in
// the 16 bytes of part `part`, or 0x80 (a zero) where it lies elsewhere.
constexpr std::array<std::uint8_t, 16> channelPicker(int channel, int part)
{
    std::array<std::uint8_t, 16> picker{};
    for (int pixel = 0; pixel < 16; ++pixel) {
        // Green of pixel 5 is byte 16 of the 48: for part 0 that gives 16, out of range, so 0x80;
        // for part 1 it gives 0, the first byte there.
        const int at = 3 * pixel + channel - 16 * part;
        picker[static_cast<std::size_t>(pixel)] = at >= 0 && at < 16 ? static_cast<std::uint8_t>(at) : 0x80;
    }
    return picker;
}

constexpr std::array<std::array<std::array<std::uint8_t, 16>, 3>, 3> kPickers = {{
    {channelPicker(0, 0), channelPicker(0, 1), channelPicker(0, 2)},
    {channelPicker(1, 0), channelPicker(1, 1), channelPicker(1, 2)},
    {channelPicker(2, 0), channelPicker(2, 1), channelPicker(2, 2)},
}};

// The pickers of one channel for both 128-bit halves.
__attribute__((target("avx2"))) __m256i pickerOf(int channel, int part)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPickers[channel][part].data())));
}

// One channel of 32 pixels: pixels 0-15 in the low half, 16-31 in the high.
__attribute__((target("avx2"))) __m256i channelOf(const __m256i parts[3], int channel)
{
    // Each pixel's byte lies in just one of the three parts and the other two shuffles give 0 for
    // it, so OR puts the channel together.
    __m256i bytes = _mm256_shuffle_epi8(parts[0], pickerOf(channel, 0));
    bytes = _mm256_or_si256(bytes, _mm256_shuffle_epi8(parts[1], pickerOf(channel, 1)));
    return _mm256_or_si256(bytes, _mm256_shuffle_epi8(parts[2], pickerOf(channel, 2)));
}

// T / 8 for T = 299 R + 587 G + 114 B, from red-green and blue-zero pairs.
__attribute__((target("avx2"))) __m256i eighthOfTotal(__m256i redGreen, __m256i blueZero)
{
    // Each 32-bit lane holds red in its low word and green in its high word, so the weights are
    // packed in the same order. The total is at most 255000; its eighth, at most 31875, fits 16
    // bits.
    const __m256i total =
        _mm256_add_epi32(_mm256_madd_epi16(redGreen, _mm256_set1_epi32(587 << 16 | 299)),
                         _mm256_madd_epi16(blueZero, _mm256_set1_epi32(114)));
    return _mm256_srli_epi32(total, 3);
}

// floor(T / 1000) of 16 pixels as floor(floor(T / 8) / 125): T / 8 is at most
// 31875, and for such x, x / 125 is (x * 33555) >> 22 exactly.
__attribute__((target("avx2"))) __m256i levelsOf(__m256i red, __m256i green, __m256i blue)
{
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking and packing both keep to their halves, so the pack undoes the split and the pixels
    // come out in their original order.
    const __m256i low = _mm256_packus_epi32(
        eighthOfTotal(_mm256_unpacklo_epi16(red, green), _mm256_unpacklo_epi16(blue, zero)),
        eighthOfTotal(_mm256_unpackhi_epi16(red, green), _mm256_unpackhi_epi16(blue, zero)));
    // The high half of the product is a shift by 16, and 6 more make 22. For white, 31875 * 33555
    // >> 22 is 255. The factor exceeds a signed short, but only its bits count, as the multiply is
    // unsigned.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(low, _mm256_set1_epi16(static_cast<short>(33555))), 6);
}

__attribute__((target("avx2"))) void greyRowAvx2(const std::uint8_t* bgr, std::uint8_t* grey, int width)
{
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    // A step reads exactly 96 bytes and writes 32, so the condition also keeps both inside the
    // row.
    for (; x + 32 <= width; x += 32) {
        const std::uint8_t* pixels = bgr + 3 * x;
        __m256i parts[3];
        // Part 0 pairs bytes 0-15 with 48-63, which puts the same bytes of two 16-pixel groups
        // side by side and lets one picker serve both halves.
        for (int part = 0; part < 3; ++part)
            parts[part] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(pixels + 48 + 16 * part),
                                              reinterpret_cast<const __m128i*>(pixels + 16 * part));
        const __m256i blue = channelOf(parts, 0);
        const __m256i green = channelOf(parts, 1);
        const __m256i red = channelOf(parts, 2);
        // Widened to 16 bits, this takes pixels 0-7 and 16-23, the second call 8-15 and 24-31; the
        // final pack joins them in order.
        const __m256i first = levelsOf(_mm256_unpacklo_epi8(red, zero), _mm256_unpacklo_epi8(green, zero),
                                       _mm256_unpacklo_epi8(blue, zero));
        const __m256i second = levelsOf(_mm256_unpackhi_epi8(red, zero), _mm256_unpackhi_epi8(green, zero),
                                        _mm256_unpackhi_epi8(blue, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grey + x), _mm256_packus_epi16(first, second));
    }
    greyRowPlain(bgr, grey, x, width);
}

// Where each of the 48 bytes of 16 spread pixels takes its level from.
constexpr std::array<std::uint8_t, 48> kSpread = [] {
    std::array<std::uint8_t, 48> from{};
    // Output byte 16 belongs to pixel 5, so it takes level 5.
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = static_cast<std::uint8_t>(i / 3 % 16);
    return from;
}();

__attribute__((target("avx2"))) void storeSpread(std::uint8_t* out, __m256i spread, Store store)
{
    auto* low = reinterpret_cast<__m128i*>(out);
    auto* high = reinterpret_cast<__m128i*>(out + 48);
    if (store == Store::streamed) {
        _mm_stream_si128(low, _mm256_castsi256_si128(spread));
        _mm_stream_si128(high, _mm256_extracti128_si256(spread, 1));
    } else {
        _mm256_storeu2_m128i(high, low, spread);
    }
}

__attribute__((target("avx2"))) void spreadGreyRowAvx2(const std::uint8_t* grey, std::uint8_t* bgr, int width,
                                                       Store store)
{
    // Testing the row's start is enough: all stores lie a multiple of 16 bytes from it, and a
    // streaming store to an unaligned address would fault.
    if (reinterpret_cast<std::uintptr_t>(bgr) % 16 != 0)
        store = Store::cached;  // streaming stores need whole 16-byte units
    // Both halves of a register spread their own 16 pixels; the three
    // registers then hold bytes 0-15 | 48-63, 16-31 | 64-79, 32-47 | 80-95.
    __m256i pickers[3];
    for (int part = 0; part < 3; ++part)
        pickers[part] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread.data() + 16 * part)));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i levels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grey + x));
        std::uint8_t* out = bgr + 3 * x;
        for (int part = 0; part < 3; ++part)
            storeSpread(out + 16 * part, _mm256_shuffle_epi8(levels, pickers[part]), store);
    }
    // Streaming stores are weakly ordered; the fence puts them before any later store, such as one
    // telling another thread that the row is ready.
    if (store == Store::streamed)
        _mm_sfence();
    spreadGreyRowPlain(grey, bgr, x, width);
}
#endif

bool hasAvx2()
{
#if defined(__x86_64__)
    // A static, so the processor is asked only on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

}  // namespace

void greyRow(const std::uint8_t* bgr, std::uint8_t* grey, int width)
{
#if defined(__x86_64__)
    if (hasAvx2()) {
        greyRowAvx2(bgr, grey, width);
        return;
    }
#endif
    greyRowPlain(bgr, grey, 0, width);
}

// The choice of store matters only to the AVX2 version; the plain loop writes through the caches.
void spreadGreyRow(const std::uint8_t* grey, std::uint8_t* bgr, int width, Store store)
{
#if defined(__x86_64__)
    if (hasAvx2()) {
        spreadGreyRowAvx2(grey, bgr, width, store);
        return;
    }
#endif
    spreadGreyRowPlain(grey, bgr, 0, width);
}

}  // namespace varnok
