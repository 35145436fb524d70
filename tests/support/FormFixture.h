#pragma once

#include "monitor/TForm1.h"
#include "monitor/VirtualTimerHost.h"
#include "support/FakeDialogs.h"

#include <memory>

namespace varnok::test {

inline constexpr const char* kHomeFolder = "/home/tester/";

// A monitor window over a virtual clock and recorded dialogs.
struct FormFixture {
    VirtualTimerHost clock;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(FormServices{clock, clock, dialogs, kHomeFolder});

    // Program start-up as the application does it: create, then show.
    void startUp()
    {
        form->FormCreate();
        form->runEvent([this] { form->FormShow(); });
    }
};

}  // namespace varnok::test
