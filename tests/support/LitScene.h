#pragma once

#include "image/Frame24.h"
#include "image/FrameSize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace varnok::test {

// A room as a camera sees it: smooth shading, a bright window that is
// nearly white, a dark cabinet, under a light that the test sets, with a
// little sensor noise that differs from frame to frame. Someone may stand in
// it, lit like the rest.
struct LitScene {
    struct Person {
        int x = 0, y = 0, width = 0, height = 0;
    };

    FrameSize size{320, 240};
    double gain = 1.0;    // the camera's exposure
    double offset = 0.0;  // a lamp or the sun: levels added everywhere
    double slope = 0.0;   // levels added at the right edge more than at the left (a lamp at one side)
    double noise = 2.0;   // the sensor noise's largest step, in levels
    std::optional<Person> person;

    // A person near the camera, a fifth of the picture wide and two thirds
    // of it high, in light and dark clothes.
    static Person personAt(FrameSize size, int x)
    {
        return {x, size.height / 4, size.width / 5, size.height * 2 / 3};
    }

    double base(int x, int y) const
    {
        const double u = static_cast<double>(x) / size.width;
        const double v = static_cast<double>(y) / size.height;
        if (u > 0.62 && u < 0.9 && v > 0.1 && v < 0.4)
            return 236;  // the window
        if (u > 0.05 && u < 0.25 && v > 0.5)
            return 28;  // the cabinet
        return 70 + 60 * (std::sin(x * 0.09) * std::cos(y * 0.07) + 1) + 20 * v;
    }

    double figure(int x, int y) const
    {
        const Person& p = *person;
        return (y - p.y) * 3 < p.height ? 200 + 15 * std::sin(x * 0.5) : 35 + 10 * ((x - p.x) / 6 % 2);
    }

    bool inPerson(int x, int y) const
    {
        return person && x >= person->x && x < person->x + person->width && y >= person->y &&
               y < person->y + person->height;
    }

    Frame24 frame(std::uint32_t seed) const
    {
        Frame24 out(size.width, size.height);
        std::uint32_t state = seed * 2654435761u + 1;
        for (int y = 0; y < size.height; ++y) {
            std::uint8_t* row = out.scanLine(y);
            for (int x = 0; x < size.width; ++x) {
                state = state * 1664525u + 1013904223u;
                const double jitter = ((state >> 24) / 255.0 * 2 - 1) * noise;
                const double level = (inPerson(x, y) ? figure(x, y) : base(x, y)) * gain + offset +
                                     slope * (static_cast<double>(x) / size.width - 0.5) + jitter;
                const auto grey = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
                std::fill_n(row + 3 * x, 3, grey);
            }
        }
        return out;
    }
};

}  // namespace varnok::test
