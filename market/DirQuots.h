#pragma once
// Indicative direct quotations: the prices at which member firms are ready
// to trade an instrument by a direct order. They live in the instrument's
// direct-quotation group: one row per quoting firm, and the server's rows
// "The Best" (the best buy and sell) and "Avg/Total" (averages and totals),
// which the terminal only shows. A firm's quotation opens the direct order
// dialog on its other side; adding or editing any row runs the main
// window's direct quotes command.
//
// The instrument and the firm are found by number whenever they are asked
// for: either may go while a quotation lives.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"

class TDirQuot : public TItem {
public:
    using TItem::TItem;

    TWndType WndType() const override { return wtDirQuots; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! By the sort keys as bytes ("Avg/Total", "The Best", the firms by
    //! name); never 0. Another kind of item compares as any item does.
    int Compare(const TItem& other, int colCode) const override;
    //! The main window's direct quotes command.
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    //! The key the group keeps its rows in.
    virtual std::string SortKey() const = 0;
    //! The firm whose quotation this is, -1 for the server's rows.
    virtual std::int32_t BuyerFirmId() const { return -1; }
    virtual std::int32_t SellerFirmId() const { return -1; }

    double BuyPrice = 0;
    double SellPrice = 0;
    std::uint32_t BuyQty = 0;
    std::uint32_t SellQty = 0;
};

class TFirmDirQuot final : public TDirQuot {
public:
    static constexpr std::uint16_t Type = 73;
    using TDirQuot::TDirQuot;

    std::uint16_t ObjType() const override { return Type; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! The quoting firm, found by its number; none when it is unknown.
    TItem* Firm() const override;
    //! Only an active quotation is a row.
    bool IsShown() const override { return Active != 0; }
    //! 1 a buy from the quotation's selling side, 2 a sell to its buying
    //! side: the direct order dialog, for a new order.
    void DoAction(int n) override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    std::optional<std::string> ActName(int n) const override;
    //! The firm's name, or "ID" and the quotation's number without one.
    std::string SortKey() const override;
    std::int32_t BuyerFirmId() const override { return static_cast<std::int32_t>(FirmId); }
    std::int32_t SellerFirmId() const override { return static_cast<std::int32_t>(FirmId); }

    std::uint32_t FirmId = 0;
    std::string Note;
    char DirSav = 0;
    char Active = 0;
    std::int32_t RegDate = 0;
    std::int32_t RegTime = 0;
};

class TBestDirQuot final : public TDirQuot {
public:
    static constexpr std::uint16_t Type = 74;
    using TDirQuot::TDirQuot;

    std::uint16_t ObjType() const override { return Type; }
    bool IsActive() const override { return true; }
    std::uint32_t RowColor() const override { return 0x0000FF; }
    void DefineColumns() override;
    std::string SortKey() const override { return "!"; }

private:
    std::string label_ = "The Best";
};

class TAvgDirQuot final : public TDirQuot {
public:
    static constexpr std::uint16_t Type = 75;
    using TDirQuot::TDirQuot;

    std::uint16_t ObjType() const override { return Type; }
    bool IsActive() const override { return true; }
    std::uint32_t RowColor() const override { return 0x008000; }
    void DefineColumns() override;
    std::string SortKey() const override { return " "; }

private:
    std::string label_ = "Avg/Total";
};

//! The three direct quotation classes, in the order 73, 74, 75.
void RegisterDirQuotClasses();
