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
// with a value still gets that value. Each block has a few bytes more than
// asked for: FFmpeg's scalers read whole vectors and so past a row's end,
// and a bottom-up picture's top row ends its buffer.
template <typename T>
class UnclearedAllocator : public std::allocator<T> {
public:
    static constexpr std::size_t kReadSlack = 64;

    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    using std::allocator<T>::allocator;

    T* allocate(std::size_t count) { return std::allocator<T>::allocate(count + kReadSlack); }
    void deallocate(T* block, std::size_t count) noexcept { std::allocator<T>::deallocate(block, count + kReadSlack); }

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
