#pragma once
// Quotation lines: one price level of an instrument's order book as the
// server sends it (the price, the volumes offered and bid there, a colour
// mark and the mark of the market-order line), with the user's own
// quantity and rest at that price and the line's distance from the best
// opposite price. The lines of an instrument also carry the caption of its
// quotation window in the fixing and call-auction states.
#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>

#include "core/Item.h"
#include "market/TradingItems.h"

class TInstrument;
class TOrder;

class TQuot final : public TItem, public IQuotLine {
public:
    static constexpr std::uint16_t Type = 31;

    explicit TQuot(TOpList* options) : TItem(options) {}
    //! Recomputes the distances of the other marked lines of the group.
    TQuot(std::uint32_t objId, TItemGroup* group);
    //! Recomputes the distances of the marked lines and clears the
    //! quotation window's caption, unless the instrument itself is going.
    ~TQuot() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtQuots; }
    //! By the colour mark: 1 red, 2 green, 3 and others teal.
    std::uint32_t RowColor() const override;
    std::uint8_t GetByte2() const override { return static_cast<std::uint8_t>(IsMarket); }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads, then the own quantities, the distance, the instrument's row
    //! colour in an auction and the quotation window's caption.
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! The market-order line first, then by price (the price column's
    //! order): the highest first unless the instrument's prices are yields.
    int Compare(const TItem& other, int colCode) const override;
    //! The lines' columns show their fields and set nothing: made when
    //! asked (their order, above, reads the price itself).
    bool MakesColumnsWhenAsked() const override { return true; }
    std::optional<std::string> DefaultActionCaption() const override;
    void DefaultAction() override;
    void AddItem() override;
    //! Command 1 "Снять" while the user has a rest at the price.
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    void RequestDelete() override { DoAction(1); }

    // IQuotLine.
    double QuotPrice() const override { return Price; }
    std::int32_t QuotBuyVolume() const override { return static_cast<std::int32_t>(BuyVolume); }
    std::int32_t QuotSellVolume() const override { return static_cast<std::int32_t>(SellVolume); }
    std::int32_t QuotRest() const override { return static_cast<std::int32_t>(Rest); }
    void SetCaption(std::int32_t forcedCloseTime) override { setCaption(forcedCloseTime); }

    //! Makes the own quantity and rest again from the instrument's orders at
    //! the price (not in the fixing state), adds the quantities given unless
    //! the order waits for its confirmation or was refused, and redraws the
    //! line. Raises Exception "NULL pInstr in TQuot::Change()" without an
    //! instrument.
    void Change(std::uint32_t addQuantity, std::uint32_t addRest, const TOrder* order);
    //! The caption of the quotation window in the fixing and auction states.
    void setCaption(std::int32_t closeTime) const;
    //! The caption text; none when the caption is left as it is.
    std::optional<std::string> CaptionText(std::int32_t closeTime, bool& fixing) const;
    std::uint32_t GetVolume() const;
    bool IsBuy() const { return SellVolume == 0; }
    //! The distance of a marked line from the best opposite price.
    void UpdateDistance();

    std::uint32_t Quantity = 0;
    std::uint32_t Rest = 0;
    double Price = 0;
    double Distance = 0;
    std::uint32_t SellVolume = 0;
    std::uint32_t BuyVolume = 0;
    char Mark = 0;
    char IsMarket = 0;

private:
    TInstrument* Instrument() const;
    //! TItem::Compare with another line by the price column (44), read
    //! from the fields.
    int ByPrice(const TQuot& other) const;
    //! The instrument's own sums at the price; its record is written again.
    void SumOwn(TInstrument& instrument);
};

//! The end of a random close time: the start plus some minutes, carried
//! into hours and days.
std::int32_t RandomCloseEnd(std::int32_t start, std::uint32_t minutes);

//! The item as a quotation line; none when it is none (the class has no
//! descendants, so its type alone tells).
inline TQuot* AsQuot(TItem* item) { return item && typeid(*item) == typeid(TQuot) ? static_cast<TQuot*>(item) : nullptr; }
