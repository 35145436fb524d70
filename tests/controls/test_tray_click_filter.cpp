/*
 * Feeds scripted tray clicks with their times to a filter and checks which of them count as a
 * double click. The filter remembers the previous click between calls, so clicks go in by rising
 * time and each script gets a fresh filter.
 */
#include "controls/TrayClickFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnok::test {
namespace {

struct Click {
    TrayClick button;
    std::int64_t timeMs;
    bool restores;
};

TEST(TrayClickFilter, OnlyDoubleClicksOfOneButtonRestore)
{
    // The limit of 400 ms is inclusive: 400 pairs, 401 does not. In the last script the click at
    // 100 completes a pair and is used up, so the one at 200 starts anew although it is only 100
    // ms later.
    const std::vector<std::vector<Click>> scripts = {
        {{TrayClick::Left, 0, false}},
        {{TrayClick::Left, 0, false}, {TrayClick::LeftDouble, 200, true}},
        {{TrayClick::Right, 0, false}, {TrayClick::Right, 300, true}},
        {{TrayClick::Middle, 0, false}, {TrayClick::Middle, 400, true}},
        {{TrayClick::Middle, 0, false}, {TrayClick::Middle, 401, false}},
        {{TrayClick::Right, 0, false}, {TrayClick::Middle, 100, false}},
        {{TrayClick::Left, 0, false}, {TrayClick::Left, 100, true}, {TrayClick::Left, 200, false}},
    };
    for (std::size_t s = 0; s < scripts.size(); ++s) {
        TrayClickFilter filter{400};
        for (const Click& click : scripts[s])
            EXPECT_EQ(filter.isDoubleClick(click.button, click.timeMs), click.restores)
                << "script " << s << " at " << click.timeMs;
    }
}

}  // namespace
}  // namespace varnok::test
