#pragma once
// Which stretches of an area this process has mapped in for writing. The
// areas are fresh shared memory or files, and every first write into one of
// their pages stops the writer for a page fault of its own. A writer that
// reaches a stretch it has not written before maps the whole stretch in
// with one call (MADV_POPULATE_WRITE), which costs a fraction of the faults
// it saves: a first load writes its rows one after another, so the pages
// ahead are the next ones it writes.
//
// The record is the process's own (each process has its page tables), kept
// beside the process's view of the area; the calls of the area are ordered
// by its lock, and the bits are atomic for the reads without it. A kernel
// that cannot populate (before Linux 5.14) is asked once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace trade {

class AreaPages {
public:
    //! The stretch that one call maps in.
    static constexpr std::size_t kStretch = std::size_t{256} * 1024;

    AreaPages() = default;
    AreaPages(const AreaPages&) = delete;
    AreaPages& operator=(const AreaPages&) = delete;

    //! Over a view of `size` bytes at `base`; none before it is called.
    void Reset(std::uint8_t* base, std::size_t size);
    //! Maps in the stretches of [offset, offset + size) of the view that
    //! this process has not written before; what the kernel refuses is left
    //! to the page faults.
    void Prepare(std::size_t offset, std::size_t size);
    //! Whether the stretch holding the offset was mapped in (tests).
    bool Prepared(std::size_t offset) const;

private:
    void PrepareStretch(std::size_t stretch);

    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    std::unique_ptr<std::atomic<std::uint64_t>[]> done_;
};

}  // namespace trade
