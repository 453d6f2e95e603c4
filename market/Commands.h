#pragma once
// Scheduled trading commands: what the server carries out at a time of day
// on an instrument (or the whole system), a sector or a market. The terminal
// shows, creates, changes and deletes them; it never runs one. Every
// command lives in root group 7 and its grid lists them by time.
//
// The command list holds every live command built from the server, in the
// order they came: a command joins it when it is made for a group and
// leaves it when it is freed, so the list never holds a freed command and
// empties with the groups at logout. The session's market lists make one
// for the session context; without one the commands keep no list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Item.h"

class TCommand;

class TCommandList {
public:
    const std::vector<TCommand*>& Items() const { return items_; }
    void Append(TCommand& command) { items_.push_back(&command); }
    void Remove(const TCommand& command);

    //! The start of an auction phase (18, 19 or 20) of an instrument: of the
    //! commands switched on whose auction type is the phase and that target
    //! the instrument or its sector, the one with the latest time not after
    //! the time given (of equal times, the later in the list); none when
    //! there is none.
    const TCommand* AuctionStart(int phase, std::uint32_t instrumentId, std::uint32_t sectorId,
                                 std::int32_t now) const;

private:
    std::vector<TCommand*> items_;
};

//! The list of the context in force; nullptr while none is installed.
TCommandList* CommandList();

class TCommand : public TItem {
public:
    //! A prototype, or a command read from the server (joins the list).
    explicit TCommand(TOpList* options) : TItem(options) {}
    TCommand(std::uint32_t objId, TItemGroup* group);
    ~TCommand() override;

    TWndType WndType() const override { return wtCommands; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 7; }
    //! Silver while switched off.
    std::uint32_t RowColor() const override { return Disabled ? 0xC0C0C0 : 0; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! A new time moves the command to its place in the group.
    void ReadFrom(ILetterFields& letter, int mode) override;
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    //! The window type of the target (4 instruments, 2 sectors, 1 markets).
    virtual int TargetWndType() const = 0;

    std::uint32_t TargetId = 0;
    std::int32_t Time = 0;
    char vis = 0;
    std::int8_t ActionCode = 0;
    char Disabled = 0;
    std::uint8_t AuctionType = 0;
    char CupTrade = 0;
    std::int32_t PayDate = 0;
    std::int32_t Percent = 0;
    char OrdCnf = 0;
    std::int32_t MinsCnf = 0;
    char CD = 0;
    char TradeOrders = 0;
    char Negative = 0;
    std::int32_t RandomMinutes = 0;
    char PropSat = 0;
    char CheckOrd = 0;

private:
    bool listed_ = false;
};

class TInstrCmd final : public TCommand {
public:
    static constexpr std::uint16_t Type = 63;
    using TCommand::TCommand;
    std::uint16_t ObjType() const override { return Type; }
    int TargetWndType() const override { return wtInstruments; }
};

class TSectorCmd final : public TCommand {
public:
    static constexpr std::uint16_t Type = 64;
    using TCommand::TCommand;
    std::uint16_t ObjType() const override { return Type; }
    int TargetWndType() const override { return wtSectors; }
};

class TMarketCmd final : public TCommand {
public:
    static constexpr std::uint16_t Type = 105;
    using TCommand::TCommand;
    std::uint16_t ObjType() const override { return Type; }
    int TargetWndType() const override { return wtMarkets; }
};

//! The three command classes.
void RegisterCommandClasses();
