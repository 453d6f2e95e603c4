#pragma once
// Market-maker quote obligations: a firm must keep two-sided quotes on an
// instrument between two dates, with at least a minimum quantity and volume
// and at most a spread. The server keeps one per obligation in root group 15
// with the firm's compliance figures; exchange staff create and edit them,
// and a market maker answers one with a two-sided order.
//
// The obligation list holds every obligation read from the server, in the
// order they came: one joins it when it is made for a group and leaves it
// when it is freed, so the list never holds a freed obligation and empties
// with the groups at logout. The program makes one list for the session
// and installs it; the server's text of code 1419 reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Item.h"

class TNtrade;

class TNtradeList {
public:
    const std::vector<TNtrade*>& Items() const { return items_; }
    void Append(TNtrade& obligation) { items_.push_back(&obligation); }
    void Remove(const TNtrade& obligation);
    //! The first obligation of the instrument; none when there is none.
    const TNtrade* ForInstrument(std::uint32_t instrumentId) const;

private:
    std::vector<TNtrade*> items_;
};

//! The list of the context in force; nullptr while none is installed.
TNtradeList* NtradeList();
//! The deviation from the last deal's price (per cent) that the text of
//! code 1419 shows for an instrument: its first obligation's, 0 without one.
double NtradeLastDealDisp(std::uint32_t instrumentId);

class TNtrade final : public TItem {
public:
    static constexpr std::uint16_t Type = 95;
    //! A prototype, or an obligation read from the server (joins the list).
    explicit TNtrade(TOpList* options) : TItem(options) {}
    TNtrade(std::uint32_t objId, TItemGroup* group);
    ~TNtrade() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtMMQuots; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 15; }
    //! Red while suspended (status 1), dark red while violated (2 to 5).
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    void DefineColumns() override;
    //! The instrument of InstrId.
    TItem* OwnerInstrument() const override;
    //! "Подать двойную заявку" where the instrument's sector allows
    //! two-sided orders.
    std::optional<std::string> DefaultActionCaption() const override;
    //! A two-sided order that fulfils the obligation.
    void DefaultAction() override;
    //! The obligation dialog for a new obligation of this firm.
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    //! By the text of the column (the sort column for 0), then by number;
    //! never 0.
    int Compare(const TItem& other, int colCode) const override;
    int CompareText(const TItem& other, int colCode) const override;

    std::uint32_t InstrId = 0;
    std::uint32_t FirmId = 0;
    std::uint32_t SellQty = 0;
    double SellVol = 0;
    double SellPrice = 0;
    std::uint32_t BuyQty = 0;
    double BuyVol = 0;
    double BuyPrice = 0;
    double CurSpreadPC = 0;
    double CurSpreadYTM = 0;
    double CurSpread = 0;
    std::uint32_t MinQty = 0;
    double MinVol = 0;
    double SpredPC = 0;
    double SpredYTM = 0;
    double Spred = 0;
    double Value17 = 0;
    double Value18 = 0;
    std::uint32_t SellNetQty = 0;
    std::uint32_t BuyNetQty = 0;
    double SellNetVol = 0;
    double BuyNetVol = 0;
    char ViolationStatus = 0;
    double ExtremeSpread = 0;
    std::int32_t StartDate = 0;
    std::int32_t EndDate = 0;
    double LastDealPriceDisp = 0;
    std::uint32_t Value31 = 0;
    double Value32 = 0;
    //! Shown in its column; the protocol does not carry it.
    std::string Timeout;

private:
    // The chars the server sends in three places of the list.
    char spare24_ = 0, spare25_ = 0, spare27_ = 0;
    bool listed_ = false;
};

//! The obligation class.
void RegisterNtradeClasses();
