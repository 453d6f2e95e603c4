#pragma once
// Rights: one owner's (a user's or a firm's) level of access to one object
// (a market, sector, instrument, account or firm) or to one system area.
// The server replicates them into the owner's rights sub-group; the rights
// byte's bits mean what the owner's and the object's kinds make of them.
#include <cstdint>
#include <string>

#include "core/ColumnLink.h"
#include "core/Item.h"

class TRight final : public TItem, public IRightObject {
public:
    static constexpr std::uint16_t Type = 36;
    //! The object ids of the system areas (object window type 0).
    static constexpr std::uint32_t MainBoard = 1;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtRights; }
    void DefineOptions() override;
    //! The object and the levels, then the flag columns of every owner kind.
    void DefineColumns() override;
    //! The rights dialog; read-only for the user's own rights.
    void Properties() override;
    //! A new right of the owner of the active window's group.
    void AddItem() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    //! Inside the owner by object: system rights by id, others by market,
    //! then sector, then the object's kind.
    int Compare(const TItem& other, int colCode) const override;

    //! The owner of the right's group; raises without a group.
    TItem* Owner() const;
    //! The owner's object type; raises without an owner.
    int OwnerObjType() const;

    // IRightObject: looked up by window type and number on each call, so a
    // deleted object is never reached.
    TItem* Object() const override;
    //! 0 without an owner: the columns never raise.
    std::uint16_t OwnerType() const override;
    int ObjectWndType() const override { return static_cast<unsigned char>(ObjWndType); }

    //! The rights byte of the owner's kind.
    char RightsByte = 0;
    std::uint32_t ObjectId = 0;
    //! 0 for a system right.
    char ObjWndType = 0;
};

//! Owner kinds as the rights byte's meaning depends on them.
enum class TRightOwnerKind { Operator, Trader, Firm, Other };
//! Of an owner's object type: 6 and 10 operators; 7, 9, 87 and 88 traders; 34 firms.
TRightOwnerKind RightOwnerKind(int ownerType);
//! Whether the user who logged in with that nick is the owner (a user) of a right.
bool OwnRight(const TItem& owner, const std::string& loginNick);
//! Whether the owner of a right is the user logged in now.
bool OwnRightNow(const TItem& owner);

//! A user item holds a right of its own whose rights byte is 1 (what lets
//! an operator stop all trading sessions); false for none or another item.
bool HoldsStopRight(const TItem* user);

//! The rights class.
void RegisterRightClasses();
