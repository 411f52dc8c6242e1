// The global allocation functions of a test executable, replaced: each one
// forwards to the two functions the test defines in namespace dravik3_test,
// which see every request, the shared libraries' too (except where a DLL
// has allocation functions of its own, as on Windows). Include it in one
// source file of the executable.
#ifndef DRAVIK3_TEST_REPLACED_ALLOCATION_H
#define DRAVIK3_TEST_REPLACED_ALLOCATION_H

#include <cstddef>
#include <new>

namespace dravik3_test {
// A block of `size` bytes, or nullptr (nothrow) / std::bad_alloc when refused.
void* allocate(std::size_t size, bool nothrow);
// Gives back a block from allocate (or nullptr).
void release(void* p) noexcept;
} // namespace dravik3_test

void* operator new(std::size_t size) { return dravik3_test::allocate(size, false); }
void* operator new[](std::size_t size) { return dravik3_test::allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return dravik3_test::allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return dravik3_test::allocate(size, true); }
void operator delete(void* p) noexcept { dravik3_test::release(p); }
void operator delete[](void* p) noexcept { dravik3_test::release(p); }
void operator delete(void* p, std::size_t) noexcept { dravik3_test::release(p); }
void operator delete[](void* p, std::size_t) noexcept { dravik3_test::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { dravik3_test::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { dravik3_test::release(p); }

#endif
