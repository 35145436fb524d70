// Grey rows, however computed, give the grey rule's level for every colour.
#include "detect/GreyRow.h"
#include "detect/SmoothedGrey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace varnok::test {
namespace {

TEST(GreyRow, EveryColourAsTheRuleSays)
{
    constexpr int kColours = 1 << 24;
    std::vector<std::uint8_t> bgr(3u * kColours);
    // The number n spells out its colour: the low byte is blue, the next green, the third red. So
    // n = 0x0A141E is blue 30, green 20, red 10, and counting to 2^24 meets each colour once, in a
    // single long row.
    for (int n = 0; n < kColours; ++n) {
        bgr[3u * n] = static_cast<std::uint8_t>(n);
        bgr[3u * n + 1] = static_cast<std::uint8_t>(n >> 8);
        bgr[3u * n + 2] = static_cast<std::uint8_t>(n >> 16);
    }
    std::vector<std::uint8_t> grey(kColours);
    greyRow(bgr.data(), grey.data(), kColours);
    int mismatches = 0;
    for (int n = 0; n < kColours; ++n)
        mismatches += grey[static_cast<std::size_t>(n)] !=
                      greyLevel(bgr[3u * n], bgr[3u * n + 1], bgr[3u * n + 2]);
    EXPECT_EQ(mismatches, 0);
}

TEST(GreyRow, RowsOfEveryWidthUpToThreeBlocksEndWhereTheyShould)
{
    constexpr int kWidest = 3 * 32;
    std::vector<std::uint8_t> bgr(3 * (kWidest + 1));
    for (std::size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (int width = 0; width <= kWidest; ++width) {
        // The buffer is one byte longer than the widest row, so grey[width] exists even at width
        // 96 and shows a write past the end. At width 0 nothing may change at all.
        std::vector<std::uint8_t> grey(kWidest + 1, 0xAA);
        greyRow(bgr.data(), grey.data(), width);
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(grey[static_cast<std::size_t>(x)], greyLevel(bgr[3u * x], bgr[3u * x + 1], bgr[3u * x + 2]))
                << "width " << width << ", pixel " << x;
        EXPECT_EQ(grey[static_cast<std::size_t>(width)], 0xAA) << "nothing written past width " << width;
    }
}

TEST(SpreadGreyRow, RowsOfEveryWidthUpToThreeBlocksSpreadEachLevelThreeTimes)
{
    constexpr int kWidest = 3 * 32;
    // Since 37 is odd, the 96 levels all differ, and a level taken from a neighbouring pixel
    // shows. None of them is 0xAA, which the formula first reaches at i = 115, so a level written
    // past the end cannot pass for the untouched filler.
    std::vector<std::uint8_t> grey(kWidest);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (const Store store : {Store::cached, Store::streamed}) {
        for (int width = 0; width <= kWidest; ++width) {
            // Streaming stores go where the row is aligned; the offset row
            // shows the fallback.
            alignas(16) std::array<std::uint8_t, 3 * kWidest + 17> bgr{};
            for (const std::size_t offset : {0, 4}) {
                // Refilled for each offset, or bytes left by the aligned row could hide what the
                // offset row fails to write.
                std::fill(bgr.begin(), bgr.end(), 0xAA);
                spreadGreyRow(grey.data(), bgr.data() + offset, width, store);
                for (int i = 0; i < 3 * width; ++i)
                    ASSERT_EQ(bgr[offset + i], grey[static_cast<std::size_t>(i / 3)])
                        << "width " << width << ", byte " << i << ", offset " << offset;
                EXPECT_EQ(bgr[offset + 3u * width], 0xAA) << "nothing written past width " << width;
            }
        }
    }
}

}  // namespace
}  // namespace varnok::test
