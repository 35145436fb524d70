#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace varnok {

// Hands out picture storage without setting it to zero first: a picture
// that is written whole right after it is made need not be cleared (at
// 640 x 480 that is over a megabyte a measuring tick). Storage asked for
// with a value still gets that value.
template <typename T>
class UnclearedAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    using std::allocator<T>::allocator;

    template <typename U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using PictureBytes = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

// Asks for a picture whose pixels the caller writes, every one, at once.
struct Unwritten {};
inline constexpr Unwritten kUnwritten{};

}  // namespace varnok
