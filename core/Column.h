#pragma once
// The display column: one object per field of an item that a grid window can
// show. A column knows its code (1..246, the key of its title), who may see
// it, its format kind and default width; it turns the live value of its item
// into the cell text, tells the cell's alignment, gives the plain text of the
// text export and compares itself with the column of the same code of
// another item. Columns never copy their value: each call reads the item's
// field as it stands, so a changed item shows its new value at the next
// redraw.
//
// Texts are returned by value (UTF-8), so two texts of columns of one class
// can be held and compared at the same time.
//
// The classes of the family live in core/ColumnClasses.h (plain fields and
// prices), core/ColumnStates.h (state and code texts) and core/ColumnLink.h
// (columns that show a field of another item).
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "core/ItemMemory.h"

class TItem;
class TLinkColumn;

//! Alignment codes of a cell, the grid's own values.
constexpr int ColAlignLeft = 0;
constexpr int ColAlignRight = 2;
constexpr int ColAlignCenter = 6;

//! Format kinds: the grid window chooses its sort format from them.
constexpr uint8_t ColKindUnsigned = 0;
constexpr uint8_t ColKindText = 1;
constexpr uint8_t ColKindSigned = 2;
constexpr uint8_t ColKindFixed = 3;
constexpr uint8_t ColKindLetter = 4;
constexpr uint8_t ColKindDate = 5;
constexpr uint8_t ColKindFlag = 6;

//! Column codes run from 1 to this value.
constexpr int MaxColumnCode = 246;

//! The mask of a column that every user sees in every window.
constexpr uint32_t ColShowAlways = 0xFFFFFFFFu;
//! Bits a window adds to the user-kind bit: one group, a whole window type.
constexpr uint32_t ColMaskGroupWindow = 0x10;
constexpr uint32_t ColMaskTypeWindow = 0x08;

//! True when a column of this mask is shown to a user of this kind (1..32)
//! in a window bound to one group (groupWindow) or over a whole window type.
//! A user kind outside 1..32 sees nothing.
bool ColumnShown(uint32_t mask, int userKind, bool groupWindow);

//! The block an item's columns are carved from while the item makes them
//! (TItem::MakeColumns): one allocation for them all, next to each other,
//! freed at once with the item. A column that does not fit takes a block of
//! its own; with no room at all the block only counts what was asked for,
//! so that the class learns the size its items need. Blocks nest: the one
//! opened last is used until it closes.
class TColumnBlock {
public:
    //! Opens `size` bytes at `at` (16-aligned; none for a block that only counts).
    TColumnBlock(void* at, std::size_t size);
    ~TColumnBlock();
    TColumnBlock(const TColumnBlock&) = delete;
    TColumnBlock& operator=(const TColumnBlock&) = delete;

    //! Bytes the columns made so far asked for, each rounded up to 16.
    std::size_t Asked() const { return asked_; }
    //! A place of `size` bytes in the open block; nullptr when no block is
    //! open or it is full.
    static void* Take(std::size_t size) {
        TColumnBlock* block = open_;
        if (!block) return nullptr;
        const std::size_t step = (size + 15) & ~std::size_t{15};
        block->asked_ += step;
        if (step > static_cast<std::size_t>(block->end_ - block->next_)) return nullptr;
        void* at = block->next_;
        block->next_ += step;
        return at;
    }
    //! Whether the open block holds the place.
    static bool Holds(const void* p) {
        const TColumnBlock* block = open_;
        if (!block) return false;
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(block->begin_);
        return at - begin < static_cast<std::uintptr_t>(block->end_ - block->begin_);
    }

private:
    char* begin_;
    char* next_;
    char* end_;
    std::size_t asked_ = 0;
    TColumnBlock* outer_;
    // Asked at every column made: constant-initialised (no guard on each
    // use) and in the program's own thread storage (no look-up call).
    [[gnu::tls_model("initial-exec")]] static inline constinit thread_local TColumnBlock* open_ = nullptr;
};

class TColumn1 : public ItemMemoryObject {
public:
    TColumn1(uint8_t colId, uint32_t mask, uint8_t kind, int width)
        : ColId(colId), Mask(mask), Kind(kind), Width(width) {}
    //! Copies code, mask, kind and width only: a prototype keeps such bare
    //! copies of its class's columns, which hold no values.
    TColumn1(const TColumn1& other) : TColumn1(other.ColId, other.Mask, other.Kind, other.Width) {}
    TColumn1& operator=(const TColumn1&) = delete;
    virtual ~TColumn1();

    //! The cell text; a bare column raises Exception "TColumn1 can't have contents".
    virtual std::string Text() const;
    //! The cell's alignment code (ColAlign*).
    virtual int Align() const;
    //! The text written by the text export; the base gives Text().
    virtual std::string PlainText() const;
    //! -1, 0 or 1 against the column of the same code of another item; the
    //! base compares the two texts byte by byte as unsigned codes.
    virtual int Compare(const TColumn1& other) const;
    //! The column as a link column; nullptr for every other kind.
    virtual TLinkColumn* AsLink() { return nullptr; }
    //! Whether AsLink answers the column, without asking it.
    bool IsLink() const { return link_; }
    //! Whether the column lives in its item's column block.
    bool InBlock() const { return inBlock_; }

    //! A column made while a column block is open is carved from it.
    static void* operator new(std::size_t size) {
        if (void* at = TColumnBlock::Take(size)) return at;
        return ItemMemoryAllocate(size);
    }
    //! A place in the open block (a column whose constructor failed, or one
    //! its item refused) stays there until the block is freed.
    static void operator delete(void* p, std::size_t size) noexcept {
        if (!TColumnBlock::Holds(p)) ItemMemoryRelease(p, size);
    }
    using ItemMemoryObject::operator new;
    using ItemMemoryObject::operator delete;

    uint8_t ColId;
    uint32_t Mask;
    uint8_t Kind;
    int Width;

protected:
    //! The link column's constructor says what it is.
    void MarkLink() { link_ = true; }

private:
    friend class TItem;
    bool link_ = false;
    bool inBlock_ = false;
};

//! Frees a column of an item: one in the item's block is only destroyed
//! (the block goes with the item), any other is deleted.
struct TColumnDeleter {
    void operator()(TColumn1* column) const noexcept {
        if (column->InBlock()) column->~TColumn1();
        else delete column;
    }
};

//! The other column as the comparing column's class C, or none. The column
//! of the same code of another item of the class is of this very class,
//! which its type tells at once; any other is looked up in the hierarchy.
template <class C>
const C* ColumnAs(const C& self, const TColumn1& other) {
    if (typeid(self) == typeid(other)) return static_cast<const C*>(&other);
    return dynamic_cast<const C*>(&other);
}

//! The byte-wise comparison of two texts that the base Compare uses: a
//! prefix is the smaller; -1, 0 or 1.
int CompareColumnTexts(const std::string& a, const std::string& b);

//! The title of a column code in the current language (LangRus); codes 0
//! and 247..255 raise EColumnUnknown.
std::string ColumnTitle(int code);
//! The longer hint of a column code (Russian only); "" for most codes.
std::string ColumnHint(int code);

//! What the price columns read of an instrument. The instrument class
//! answers it; a column finds it as the owner item's OwnerInstrument.
struct TInstrumentFigures {
    int VisualPrecision = 4;  //!< decimals shown for prices
    bool Dohod = false;       //!< prices are shown with their yield
    bool Obrat = false;       //!< prices of this instrument are yields
    int PriceCalcWay = 0;     //!< 1: the opening price is the previous average price
    double AvgYield = 0;      //!< the stored yield of that average price
    double Atom = 1;          //!< divisor of average prices
    int KredDays = 0;         //!< days of the automatic repo
    bool Kred = false;        //!< the instrument's market runs automatic repo
};

class IInstrumentFigures {
public:
    virtual ~IInstrumentFigures() = default;
    //! The display figures of the instrument as they stand.
    virtual TInstrumentFigures Figures() const = 0;
    //! The yield of a price of this instrument, in percent.
    virtual double DohodFromPrice(double price) const = 0;
};

// The index of link columns, keyed by the number their key field holds.
//! The item with this number is being deleted: every link column showing it
//! forgets it and its owner's rows are redrawn.
void LinkColumnsUnlink(uint32_t objId);
//! The item with this number arrived or changed: every link column keyed
//! by it resolves again and its owner's rows are redrawn. 0 does nothing.
void LinkColumnsRelink(uint32_t objId);
//! Moves the link columns whose number field changed since they were
//! indexed; only the columns noted since the last re-sort are looked at.
void LinkColumnsResort();
//! Notes the link columns of an item whose number changed since they were
//! indexed, for the next LinkColumnsResort (TItem::NoteLinkNumbers).
void LinkColumnsNoteMoved(TItem& owner);
