#pragma once
// The market of one session as the terminal holds it: its groups by id and
// by path, and for every window type the list that owns the items of that
// kind (core/ItemGroup.h, core/WndInfo.h). Each session context has tables
// of its own, made at their first use (TSessionContext::MarketTables). A
// group and a window-type list are bound to the tables of the context they
// were built in and leave those as they go, whichever context is in force
// then. The end of a context frees what its lists still own.
//
// The tables know groups and lists only by pointer: what touches their
// insides is defined beside them (core/ItemGroup.cpp, core/WndInfo.cpp),
// and this header stays out of their include cycle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/ItemMemory.h"

class TItemGroup;
class TSessionContext;
class TWndInfo;

//! The text of a group path as the path map keeps it: in the items' pool,
//! as a full market enters some hundred thousand paths in one burst and
//! takes them out again in another at logout.
using TPathText = std::basic_string<char, std::char_traits<char>, ItemAllocator<char>>;
//! Hash and equality of path texts, so that the map is asked with any text
//! (std::string, a literal) without a copy. The hash is not noexcept: the
//! map then keeps each entry's hash, and growing it hashes no text again.
//! A path is some tens of bytes: they are taken eight at a time, each word
//! mixed in with one multiply, and the tail in one last word.
struct TPathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
struct TPathEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
using TGroupPathEntry = std::pair<const TPathText, TItemGroup*>;

// The two maps keep their nodes in the items' pool too.
using TGroupMap = std::unordered_map<uint32_t, TItemGroup*, std::hash<uint32_t>, std::equal_to<uint32_t>,
                                     ItemAllocator<std::pair<const uint32_t, TItemGroup*>>>;
using TGroupPathMap = std::unordered_map<TPathText, TItemGroup*, TPathHash, TPathEqual, ItemAllocator<TGroupPathEntry>>;

class TMarketTables {
public:
    //! One slot per window type 1..MaxWndType (core/Item.h); slot 0 is unused.
    static constexpr std::size_t ListSlots = 36;

    explicit TMarketTables(TSessionContext& context) : context_(context) {}
    TMarketTables(const TMarketTables&) = delete;
    TMarketTables& operator=(const TMarketTables&) = delete;

    //! The context that owns the tables.
    TSessionContext& Context() const { return context_; }

    // ---- the groups, which enter and leave the maps themselves
    //! The group with that id, nullptr when none. Letters come in runs for
    //! one group (an item, then the refresh answer that follows it): the
    //! group found last answers without a look-up.
    TItemGroup* FindGroup(uint32_t gid) {
        if (lastFound_.group && lastFound_.gid == gid) return lastFound_.group;
        return LookUp(gid);
    }
    //! Group id to group (refers, owns nothing).
    const TGroupMap& Groups() const { return groups_; }
    //! Path text to group (refers, owns nothing); a group's entries leave with it.
    const TGroupPathMap& Paths() const { return paths_; }
    //! Empties the path map (the end of a session, tests). Defined in core/ItemGroup.cpp.
    void ClearPaths();
    //! Counts the moments at which the names in groups' paths may have
    //! changed (an item that owns groups was read).
    std::uint64_t NamesGeneration() const { return namesGeneration_; }
    void OwnerNamesMayChange() { ++namesGeneration_; }
    //! A whole market is going at once (TMarketTeardown).
    bool TeardownRunning() const { return teardownDepth_ > 0; }

    // ---- the window-type lists (defined in core/WndInfo.cpp)
    //! The list of a window type, never the filtered one; made when missing
    //! and create is set, else nullptr.
    TWndInfo* List(int wndType, bool create);
    //! The filtered list of market-maker quotes, nullptr when none.
    TWndInfo* Filtered() const { return filtered_; }
    //! The end of a market's teardown: the index entries the lists blanked
    //! meanwhile leave them.
    void SettleLists();
    //! Frees every list and the items they own: the items first, every list
    //! still standing, as an item's sub-groups clean up through the lists of
    //! their own kinds.
    void FreeLists();

private:
    friend class TItemGroup;
    friend class TWndInfo;
    friend class TMarketTeardown;
    friend void EnterOwnPath(TItemGroup& group);

    TItemGroup* LookUp(uint32_t gid);
    //! Takes a group's entry out of the id map (and the group found last).
    void Forget(TGroupMap::iterator entry);

    TSessionContext& context_;
    TGroupMap groups_;
    TGroupPathMap paths_;
    struct LastFound {
        uint32_t gid = 0;
        TItemGroup* group = nullptr;
    };
    LastFound lastFound_;
    std::uint64_t namesGeneration_ = 1;
    int teardownDepth_ = 0;
    std::array<TWndInfo*, ListSlots> lists_{};
    TWndInfo* filtered_ = nullptr;
};
