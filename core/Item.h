#pragma once
// The base of every object the trading server replicates to the terminal.
// An item carries the number the server gave it, the group that holds it,
// its class's shared field descriptors and its own display columns. Its
// virtual operations are the one interface through which the protocol
// layer, the groups and window-type lists, the grid windows and the dialogs
// talk to any kind of object.
//
// Ownership: a live item belongs to the window-type list of its kind, which
// frees it (through DestroyItem); groups, the favourites group and link
// columns only refer to it. An item owns its columns and its chain of
// sub-groups, never its option list.
//
// Compare is not a strict weak ordering (it never answers 0 and answers 1
// for an item against itself): it serves the binary insertion of groups and
// window-type lists only. Never hand it to std::sort or an ordered container.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Column.h"
#include "core/ItemMemory.h"

class ILetterFields;
class TColumn1;
class TItemGroup;
class TMask;
class TOpList;
class TSessionContext;

//! The entries of the grid windows' item menus that an item's class carries
//! out (deletion is every item's own request, and always carried out).
enum class TItemEntry : uint8_t { DefaultAction, Command, AddItem, Properties };

//! Window types: the kinds of items, each with its own window-type list.
enum TWndType : int {
    wtMarkets = 1,
    wtSectors = 2,
    wtGroups = 3,
    wtInstruments = 4,
    wtCurrencies = 5,
    wtCashAccounts = 6,
    wtTrdAccounts = 7,
    wtPosAccounts = 8,
    wtUsers = 9,
    wtFirms = 10,
    wtOrgans = 11,
    wtRights = 12,
    wtQuots = 13,
    wtDeals = 14,
    wtOrders = 15,
    wtInactiveOrders = 16,
    wtMessages = 17,
    wtCommands = 18,
    wtSessions = 19,
    wtDepository = 20,
    wtDirQuots = 21,
    wtRepoInfo = 22,
    wtTransit = 23,
    wtGroupParams = 24,
    wtValuation = 25,
    wtInactiveTransit = 26,
    wtSchedule = 27,
    wtReportDescs = 28,
    wtMMQuots = 29,
    wtPrelimOrders = 30,
    wtGraf = 31,
    wtGrafHist = 32,
    wtFavourites = 33,
    wtRepoKP = 34,
    wtPosAccOpers = 35,
};
constexpr int MaxWndType = 35;

//! The object type code of abstract classes, never registered.
constexpr uint16_t AbstractObjType = 0xFFFF;
//! The object type code of current instruments (TCurInstr).
constexpr uint16_t CurInstrObjType = 48;
//! The object type code of preliminary periodic quotations (B-orders).
constexpr uint16_t BOrderObjType = 97;

//! Read modes of a letter: a full object, an incoming change.
constexpr int ReadFull = 2;
constexpr int ReadChange = 8;

class TItem : public ItemMemoryObject {
public:
    //! A prototype: number 0, no group, the class's option list.
    explicit TItem(TOpList* options);
    //! The item of number objId in a group; raises Exception
    //! "NULL pGrp in TItem::TItem()" without a group.
    TItem(uint32_t objId, TItemGroup* group);
    //! Tells the pending requests, then frees the sub-groups and the columns.
    virtual ~TItem();
    TItem(const TItem&) = delete;
    TItem& operator=(const TItem&) = delete;

    // Virtual operations, with the base behaviours.
    //! No item class is ever in a deleted state.
    virtual bool IsDeleted() const;
    virtual bool IsActive() const;
    //! Grid windows of instruments draw the row in bold while true.
    virtual bool IsAvailable() const;
    //! Row colour 0x00BBGGRR; 0 leaves the grid's default.
    virtual uint32_t RowColor() const;
    //! Appends the class's descriptors to its option list, base first.
    virtual void DefineOptions();
    //! Adds the class's columns with AddCol, base first.
    virtual void DefineColumns();
    virtual TItem* Firm() const;
    virtual TItem* Organ() const;
    //! An item that answers false is not counted as a row.
    virtual bool IsShown() const;
    virtual double GetDouble1() const;
    virtual uint8_t GetByte1() const;
    virtual double GetDouble2() const;
    virtual uint8_t GetByte2() const;
    //! Stores the group number and the group registered under it (maybe none).
    virtual void SetGroupId(uint32_t gid);
    //! Stores the group and takes its number (0 without group).
    virtual void SetGroup(TItemGroup* group);
    //! The class's object type code; AbstractObjType in abstract classes.
    virtual uint16_t ObjType() const;
    //! Reads the item from a received letter (mode ReadFull or ReadChange),
    //! then tells whoever shows it (see AfterFieldsRead).
    virtual void ReadFrom(ILetterFields& letter, int mode);
    //! Writes what the bound controls, variables and status slots hold.
    virtual void WriteTo(ILetterFields& letter);
    //! Sets the bits of the descriptors whose control differs from the item.
    virtual void ChangedMask(TMask& mask);
    //! Sets the bits of the descriptors that carry the flag of a mode.
    virtual void FlagMask(TMask& mask, int mode);
    //! nullptr clears every field; otherwise copies number, group and fields.
    virtual void CopyFrom(const TItem* source);
    virtual void Clear();
    virtual void ControlsToItem();
    virtual void ItemToControls();
    virtual bool AnyChanged();
    //! A pending create request of the item was refused.
    virtual void OnActionFailed();
    //! The owner of the item's group when it is a current instrument. The
    //! answer is kept until the item's group is set again (a group's owner
    //! never changes).
    virtual TItem* OwnerInstrument() const;
    virtual bool BelongsTo(uint32_t gid) const;
    //! The code-2 column's text, else the code-3 column's, else the number.
    virtual std::string Name() const;
    //! Called once after an item created from a letter joined its group.
    virtual void Arrived();
    //! A changed flag is stored, the group asked again whether the item is
    //! shown (TItemGroup::ShownChanged), and the row redrawn.
    virtual void SetActive(bool flag);
    virtual TWndType WndType() const = 0;
    //! Run by a double click on the row.
    virtual void DefaultAction();
    //! The caption of the default action; none when there is none.
    virtual std::optional<std::string> DefaultActionCaption() const;
    //! Runs context command n (from 1).
    virtual void DoAction(int n);
    //! Opens the dialog for a new item of the class.
    virtual void AddItem();
    //! Sends the delete request of the item.
    virtual void RequestDelete();
    //! Opens the item's dialog.
    virtual void Properties();
    //! The caption of command n; none when the command does not exist or the
    //! current user may not run it; "-" is a separator.
    virtual std::optional<std::string> ActName(int n) const;
    //! Whether the item carries out an entry of the grid windows' item menus
    //! (command n for TItemEntry::Command) for the logged-in user now; the
    //! menus disable an entry that is not carried out. The base carries out
    //! the default action and the commands that its captions offer and
    //! neither a new item nor properties, for which it does nothing; a class
    //! answers for what it overrides.
    virtual bool Offers(TItemEntry entry, int n = 0) const;
    virtual uint32_t ClassMask() const;
    //! The order of items in groups and grid windows; never 0 (see above).
    virtual int Compare(const TItem& other, int colCode) const;
    //! The first step of Compare: items of two groups that both have an
    //! owner, or two groups at all, are in their groups' order; 0 when that
    //! does not decide.
    int CompareGroups(const TItem& other) const;
    //! A secondary comparison for sorting by text.
    virtual int CompareText(const TItem& other, int colCode) const;
    virtual TItemGroup* PosAccGroup() const;
    //! Has the groups of the item's sub-group chain refreshed, first to last.
    virtual void RefreshSubGroups();

    // Columns.
    //! Adds a column; a code already present raises Exception "Adding Column
    //! already in List" and the column is dropped. A prototype (number 0,
    //! no group) keeps a bare copy (code, mask, kind, width) in place of the
    //! given column.
    void AddCol(std::unique_ptr<TColumn1> column);
    //! Column at a position; another raises Exception "Column index out of
    //! bounds in TItem::Col()".
    TColumn1* Col(int index) const;
    int ColCount() const {
        EnsureColumns();
        return static_cast<int>(columns_.size());
    }
    //! Makes room for n columns, so that adding them allocates once.
    void ReserveColumns(int n);
    //! Gives a live item its columns (DefineColumns), carved from one block
    //! of `blockSize` bytes that the item frees with them; the columns that
    //! do not fit get blocks of their own. Answers the bytes the columns
    //! asked for: the block size the class's items need. A shared pool
    //! that is bypassed (the address sanitizer watching) makes no block.
    std::size_t MakeColumns(std::size_t blockSize);
    //! The first column of a code, nullptr when absent.
    TColumn1* FindCol(int colCode) const;
    //! A class whose columns only show its fields, and whose DefineColumns
    //! therefore sets nothing else, may have its live items make them when
    //! first asked for (any of the column calls here) rather than when the
    //! item is made: most of a full market's orders and deals are never
    //! shown in a window.
    virtual bool MakesColumnsWhenAsked() const;
    //! Leaves a new item's columns to be made when first asked for.
    void LeaveColumnsUntilAsked() { columnsLeft_ = true; }
    //! Whether the columns are still to be made.
    bool ColumnsLeft() const { return columnsLeft_; }
    //! Asks the memory for the item's list of columns ahead of reading it, so
    //! that a reader of many items (a grid's search) waits once for a batch.
    void PrefetchColumnList() const {
        EnsureColumns();
        __builtin_prefetch(columns_.data());
    }
    //! Asks the memory for the column at a position ahead of reading it; a
    //! position outside the columns asks for nothing.
    void PrefetchCol(int index) const {
        if (index >= 0 && index < ColCount()) __builtin_prefetch(columns_[static_cast<size_t>(index)].get());
    }
    //! 0 or 247 and above raise EColumnUnknown and keep the old value.
    void SetSortCol(int colCode);
    int SortCol() const { return sortCol_; }
    //! Which of the first 31 columns are link columns, one bit each by
    //! position; with LinksFar() some link column stands further on.
    uint32_t LinkColPositions() const {
        EnsureColumns();
        return linkCols_ & ~kLinksFar;
    }
    bool LinksFar() const {
        EnsureColumns();
        return (linkCols_ & kLinksFar) != 0;
    }

    // Bookkeeping.
    void SetVersion(int32_t version) { version_ = version; }
    int32_t Version() const { return version_; }
    //! Asks the server for a fresh copy of the item.
    void RequestUpdate();
    //! "<window type>:<Name>".
    std::string KindName() const;
    //! The owners' kind names, outermost first, joined by "|"; "???" without
    //! group. Saved window lists key on it, so the form is fixed.
    std::string Path() const;
    //! Appends Path() to `out`: a path built in one string, not one per owner.
    void AppendPath(std::string& out) const;
    //! The item or the nearest owner up the group chain of a window type.
    TItem* OwnerOfType(int wndType) const;
    //! The item's number fields may have changed: those of its link columns
    //! whose number did wait for the next LinkColumnsResort, which moves only
    //! such columns. Reads, copies and clears call it; so does anything else
    //! that changes a field a link column keys on.
    void NoteLinkNumbers();
    void SetFavouriteFlag(bool flag) { favourite_ = flag; }
    bool IsFavourite() const { return favourite_; }
    TItemGroup* Group() const { return group_; }
    //! The session context of the item's group; the one in force for an
    //! item without group (a prototype).
    TSessionContext& Context() const;
    TOpList* Options() const { return options_; }
    void SetOptions(TOpList* options) { options_ = options; }

    // The chain of sub-groups, owned by the item.
    void AddSubGroup(TItemGroup* group);
    //! Frees every sub-group, first to last.
    void DeleteSubGroups();
    //! Asks the processor for the memory that freeing the item reads (its
    //! columns and its first sub-group) while other work goes on: a market's
    //! teardown frees items one after the other, each mostly waiting on memory.
    void PrefetchForFree() const {
        __builtin_prefetch(columns_.data());
        __builtin_prefetch(columnBlock_);
        __builtin_prefetch(firstSubGroup_);
    }
    TItemGroup* SubGroup(int n) const;
    int SubGroupCount() const;
    //! Moves the item to its sorted place in its group: -1 when the group
    //! does not list it, else the group's Add answer (an item Add refuses
    //! stays where it was, TItemGroup::Reinsert).
    int Resort();

    uint32_t ObjID = 0;
    uint32_t GID = 0;
    //! Set by a group refresh that restarts its sweep.
    bool Stale = false;
    //! The grid window asked the server for the item's confidential data.
    bool ConfShown = false;

protected:
    //! What follows the reading of the fields: the link columns whose number
    //! changed wait for the next re-sort, the groups ask again whether the
    //! item is shown (after a change: a full read is of an item no group
    //! lists yet, which its group marks as it joins); then the row redraw of
    //! a change, the link columns that show the item, the descriptors'
    //! new-item and after-read steps.
    void AfterFieldsRead(int mode);

private:
    int32_t version_ = 0;
    TItemGroup* group_ = nullptr;
    //! OwnerInstrument's answer for group_, while ownerInstrumentKnown_.
    mutable TItem* ownerInstrument_ = nullptr;
    mutable bool ownerInstrumentKnown_ = false;
    //! Sets group_ and forgets what was known of its owner.
    void PutGroup(TItemGroup* group) {
        group_ = group;
        ownerInstrumentKnown_ = false;
    }
    bool active_ = false;
    bool favourite_ = false;
    uint8_t sortCol_ = 0;
    //! Some column is a link column (live items only).
    bool hasLinks_ = false;
    //! Which of the first 31 columns are link columns, one bit each: an
    //! item's arrival notes them without asking every column. The top bit
    //! (kLinksFar): a link column stands further on, which only a walk of
    //! the columns finds.
    uint32_t linkCols_ = 0;
    static constexpr uint32_t kLinksFar = uint32_t{1} << 31;
    TItemGroup* firstSubGroup_ = nullptr;
    TOpList* options_ = nullptr;
    using ColumnPtr = std::unique_ptr<TColumn1, TColumnDeleter>;
    std::vector<ColumnPtr, ItemAllocator<ColumnPtr>> columns_;
    //! The block the columns were carved from (MakeColumns), and its size.
    void* columnBlock_ = nullptr;
    std::size_t columnBlockSize_ = 0;
    //! One bit per column code present in columns_: a code that is not there
    //! is known without walking the columns.
    std::array<uint64_t, 4> colCodes_{};
    bool HasColCode(uint8_t code) const { return (colCodes_[code >> 6] >> (code & 63)) & 1; }
    //! Columns left until asked for are made now.
    void EnsureColumns() const {
        if (columnsLeft_) const_cast<TItem*>(this)->MakeLeftColumns();
    }
    void MakeLeftColumns();
    bool columnsLeft_ = false;
};

//! Frees an item: its sub-groups first, while the item is still whole (their
//! notices may ask the owner for its path), then the item.
void DestroyItem(TItem* item);

struct TItemDeleter {
    void operator()(TItem* item) const { DestroyItem(item); }
};
//! An item not yet handed to its window-type list.
using TItemPtr = std::unique_ptr<TItem, TItemDeleter>;

//! The item of a number in the list of a window type; nullptr when the list
//! or the item does not exist.
TItem* FindItem(int wndType, uint32_t objId);
