#pragma once
// The process heap as the market's loads use it. A first load grows the
// heap by tens of megabytes of small blocks; taken a 4 KB page at a time,
// every page is a fault of its own, and on virtual machines a fault costs
// tens of microseconds. The heap gets its room at once, advised as huge
// pages, and keeps what a logout frees for the next login.
#include <cstddef>

//! Blocks of this size and more are mapped on their own; smaller ones come
//! from the heap (glibc's own bound for the threshold it adapts).
inline constexpr int LargeBlock = 32 << 20;
//! The room the heap gets at once: address space; memory is taken only as
//! it is touched, 2 MB at a time where huge pages are had.
inline constexpr std::size_t HeapRoom = std::size_t{512} << 20;

//! Readies the heap, once per process, first thing in main: blocks below
//! LargeBlock come from the heap and are kept there for reuse instead of
//! being mapped and unmapped each time, the heap is never given back to the
//! system while the program runs, and it grows by HeapRoom now, advised as
//! huge pages. Answers whether the heap was readied; false under the
//! sanitizers, whose allocator is their own. Later calls only answer.
bool PrepareHeap();
