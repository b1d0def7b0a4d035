#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the refused one; negative when none is refused.
std::atomic<long> allowedLeft{-1};

}  // namespace

namespace failing_new {

void FailAfter(long allowed) { allowedLeft = allowed; }

}  // namespace failing_new

void* operator new(std::size_t size) {
    long left = allowedLeft.load();
    while (left >= 0 && !allowedLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// The nothrow form (std::stable_sort's buffer asks with it) goes the same
// way, so that what it gives is freed by the delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
