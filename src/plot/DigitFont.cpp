/*
 * Draws label text by looking up each character in a bitmap table and calling dot for the pixels
 * of its lit squares. Nothing is clipped here, so dot must accept coordinates outside the picture.
 */
#include "plot/DigitFont.h"

#include "plot/TimelineLook.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace varnok {
namespace {

constexpr int kGlyphRows = 5;
constexpr int kGlyphColumns = 3;
constexpr int kSquare = static_cast<int>(kLabelHeight) / kGlyphRows;
// A character's position here is its row in kGlyphs, so both must change together.
constexpr std::string_view kCharacters = "0123456789:.-";
// Each row's three bits, the leftmost highest.
constexpr std::uint8_t kGlyphs[][kGlyphRows] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {0, 2, 0, 2, 0}, {0, 0, 0, 0, 2}, {0, 0, 7, 0, 0},
};
static_assert(std::size(kGlyphs) == kCharacters.size());

void drawGlyph(const std::uint8_t (&glyph)[kGlyphRows], int left, int top, const std::function<void(int, int)>& dot)
{
    // Bit 2 is column 0: a row value of 6 (binary 110) lights columns 0 and 1.
    for (int row = 0; row < kGlyphRows; ++row)
        for (int column = 0; column < kGlyphColumns; ++column)
            if (glyph[row] & (1 << (kGlyphColumns - 1 - column)))
                for (int dy = 0; dy < kSquare; ++dy)
                    for (int dx = 0; dx < kSquare; ++dx)
                        dot(left + column * kSquare + dx, top + row * kSquare + dy);
}

}  // namespace

void drawDigits(const std::string& text, int left, int baseline, const std::function<void(int x, int y)>& dot)
{
    // With 2-pixel squares a baseline of 20 gives top 10, so pixel rows 10 to 19 are used.
    const int top = baseline - kGlyphRows * kSquare;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t which = kCharacters.find(text[i]);
        if (which != std::string_view::npos)
            drawGlyph(kGlyphs[which], left + static_cast<int>(i * kLabelAdvance), top, dot);
    }
}

}  // namespace varnok
