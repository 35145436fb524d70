#pragma once

namespace varnok {

// A reading of the local wall clock, 24-hour, month and day from 1.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual LocalTime localNow() const = 0;
};

// The machine's clock in its local time zone.
class SystemWallClock : public WallClock {
public:
    LocalTime localNow() const override;
};

}  // namespace varnok
