#include "detect/GreyRow.h"

#include "detect/SmoothedGrey.h"

#include <array>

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

#if defined(__x86_64__)
// For 16 pixels in 48 bytes: where channel `channel` of each pixel lies in
// the 16 bytes of part `part`, or 0x80 (a zero) where it lies elsewhere.
constexpr std::array<std::uint8_t, 16> channelPicker(int channel, int part)
{
    std::array<std::uint8_t, 16> picker{};
    for (int pixel = 0; pixel < 16; ++pixel) {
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

__attribute__((target("avx2"))) __m128i channelOf(const __m128i parts[3], int channel)
{
    __m128i bytes = _mm_setzero_si128();
    for (int part = 0; part < 3; ++part) {
        const __m128i picker = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPickers[channel][part].data()));
        bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(parts[part], picker));
    }
    return bytes;
}

// floor(T / 1000) for T = 299 R + 587 G + 114 B of four pixels: T / 8 then
// / 125 by a multiply and shift that is exact for every T up to 255000.
__attribute__((target("avx2"))) __m128i levelsOf(__m128i redGreen, __m128i blueZero)
{
    const __m128i total = _mm_add_epi32(_mm_madd_epi16(redGreen, _mm_setr_epi16(299, 587, 299, 587, 299, 587, 299, 587)),
                                        _mm_madd_epi16(blueZero, _mm_setr_epi16(114, 0, 114, 0, 114, 0, 114, 0)));
    return _mm_srli_epi32(_mm_mullo_epi32(_mm_srli_epi32(total, 3), _mm_set1_epi32(33555)), 22);
}

__attribute__((target("avx2"))) void greyRowAvx2(const std::uint8_t* bgr, std::uint8_t* grey, int width)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 16)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 32))};
        const __m128i blue = channelOf(parts, 0);
        const __m128i green = channelOf(parts, 1);
        const __m128i red = channelOf(parts, 2);
        __m128i levels[4];
        for (int half = 0; half < 2; ++half) {
            const __m128i r = half ? _mm_unpackhi_epi8(red, zero) : _mm_unpacklo_epi8(red, zero);
            const __m128i g = half ? _mm_unpackhi_epi8(green, zero) : _mm_unpacklo_epi8(green, zero);
            const __m128i b = half ? _mm_unpackhi_epi8(blue, zero) : _mm_unpacklo_epi8(blue, zero);
            levels[2 * half] = levelsOf(_mm_unpacklo_epi16(r, g), _mm_unpacklo_epi16(b, zero));
            levels[2 * half + 1] = levelsOf(_mm_unpackhi_epi16(r, g), _mm_unpackhi_epi16(b, zero));
        }
        const __m128i words = _mm_packus_epi16(_mm_packus_epi32(levels[0], levels[1]),
                                               _mm_packus_epi32(levels[2], levels[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + x), words);
    }
    greyRowPlain(bgr, grey, x, width);
}
#endif

}  // namespace

void greyRow(const std::uint8_t* bgr, std::uint8_t* grey, int width)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        greyRowAvx2(bgr, grey, width);
        return;
    }
#endif
    greyRowPlain(bgr, grey, 0, width);
}

}  // namespace varnok
