#pragma once
// The eighteen shared areas of the trade library: where they live, how a
// process maps them, and the rule that the first process to arrive (no other
// process attached) starts them clean.
//
// Thirteen areas are files in the library's folder; five live in POSIX shared
// memory under names made from the user id and a hash of that folder, so that
// processes meet exactly when they work out the same folder. Who else is
// attached is told by a shared flock on a presence file; locks die with their
// process, so a crashed process counts as gone.
//
// Every area with a busy byte goes on, after its own bytes, with a control
// block (the lock and the journal, BusyByte.h) and, for a table, its index
// (TableIndex.h). The first process to arrive sets the control blocks up and
// rebuilds an index that an earlier build left without one, or that a
// killed writer left dirty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "trade/AreaNames.h"
#include "trade/AreaPages.h"
#include "trade/BusyByte.h"

namespace trade {

struct TableLayout;

enum AreaId : int {
    kOrderQueue,
    kOrderTable,
    kInstrumentTable,
    kQuotList,
    kConfOrderQueue,
    kSatisfyQueue,
    kDelOrderQueue,
    kRepoConfirmQueue,
    kRepoInfoTable,
    kDealTable,
    kTransitQueue,
    kTransitTable,
    kClientState,
    kDealConfirmQueue,
    kTransitConfirmQueue,
    kPriceDohod,
    kVolume,
    kQuotSystem,
    kAreaCount
};

struct AreaSpec {
    const char* mapping;  // the area's name; memory areas are named after it
    const char* file;     // backing file in the folder, nullptr for a memory area
    std::size_t size;     // the area's own bytes, busy byte first
    bool busyByte;        // false: byte 0 is a status, the area has no lock
    std::size_t journal;  // the largest change that goes through the journal
    const TableLayout* table;
};

//! The areas in the order a process attaches them.
extern const AreaSpec kAreas[kAreaCount];

//! What a process maps of an area: its own bytes, then its control block,
//! journal and index.
std::size_t MappedSize(const AreaSpec& spec);

//! Removes the memory objects of a folder (tests and the last process out).
void UnlinkMemoryAreas(const std::string& folder);

class SharedAreas {
public:
    SharedAreas() = default;
    ~SharedAreas();
    SharedAreas(const SharedAreas&) = delete;
    SharedAreas& operator=(const SharedAreas&) = delete;

    //! Maps every area of `folder` (created when missing). On failure maps
    //! nothing, keeps the reason in error() and returns false.
    bool Attach(const std::string& folder);

    //! Gives up this process's presence; the last process out removes the
    //! memory objects, which the next first process would zero anyway. The
    //! views stay mapped: other threads may still be inside a call.
    void Leave();

    bool attached() const { return attached_; }
    bool first() const { return first_; }  // no other process was attached
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }  // canonical, ends in "/"

    std::uint8_t* base(AreaId id) const { return bases_[id]; }
    //! The area's control block; nullptr when not attached, for the short
    //! quote list, and for an area whose first process was of an earlier
    //! build without control blocks (it is still attached).
    AreaControl* control(AreaId id) const { return controls_[id]; }
    //! What of the area this process has mapped in for writing (a record
    //! that writers keep up to date, whatever their view of the areas).
    AreaPages* pages(AreaId id) const { return &pages_[id]; }
    //! The word the area's waiters sleep on: in its control block, or for
    //! the quote list in a block of its own after its bytes; nullptr when
    //! not attached or shared with an earlier build without the block.
    WakeWord* wake(AreaId id) const { return wakes_[id]; }

private:
    bool Fail(const std::string& what, const std::string& path, int err);
    void UnmapAll();
    void ClosePresence();
    //! Around a fork: the child gets a presence on an open file of its own,
    //! so that neither side's leaving looks like the last one out (see .cpp).
    static void ForkPrepare();
    static void ForkParent();
    static void ForkChild();

    std::uint8_t* bases_[kAreaCount]{};
    AreaControl* controls_[kAreaCount]{};
    WakeWord* wakes_[kAreaCount]{};
    mutable AreaPages pages_[kAreaCount];
    int presenceFd_ = -1;
    int presencePid_ = 0;                // the process whose lock presenceFd_ holds
    int childPresenceFd_ = -1;           // taken for a child while a fork is under way
    std::string presencePath_;
    SharedAreas* nextPresent_ = nullptr;  // the process's attached areas, for fork
    bool attached_ = false;
    bool first_ = false;
    std::string folder_;
    std::string error_;
};

}  // namespace trade
