#pragma once
// Two simple classes of the reference data: the currency, with its names and
// the rate the exchange set for it, and the depository message, one message
// between the trading system and the central depository about the
// settlement of deals, which exchange staff may ask the server to send or
// send again.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"

class TCurr final : public TItem {
public:
    static constexpr std::uint16_t Type = 50;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtCurrencies; }
    void DefineOptions() override;
    void DefineColumns() override;
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    //! The code name (column 2).
    std::string ShortName;
    std::string FullNameRus;
    std::string FullNameEng;
    //! The rate set by the exchange.
    double UstKurs = 0;
};

class TDepoMsg final : public TItem {
public:
    static constexpr std::uint16_t Type = 70;
    //! The status of a message that waits to be sent.
    static constexpr std::int16_t Waiting = -2;
    //! The status a send request asks for.
    static constexpr std::int16_t SendRequested = -3;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtDepository; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! By the depository status and the direction.
    std::uint32_t RowColor() const override;
    //! 1 "Send to CD" while waiting; 2 "Resend to CD" for an outgoing message
    //! that is not waiting.
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    //! The message's texts into the view's memos, then the view.
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    //! Asks the server to send the message to the depository: a change
    //! request of the status alone, made only while the status is not
    //! already the one asked for.
    void Send();
    //! The message paired with this one: the answer to it, or the message
    //! it answers; of several, the one that arrived first; none when absent.
    const TDepoMsg* Pair() const;

    std::uint32_t InstrumentId = 0;
    std::uint32_t Number = 0;
    std::int32_t SentDate = 0;
    std::int32_t SentTime = 0;
    std::int32_t RcvdDate = 0;
    std::int32_t RcvdTime = 0;
    std::int32_t ServerValue = 0;
    std::int16_t Status = 0;
    std::string Reference;
    std::string PairReference;
    std::int32_t MsgType = 0;
    std::string Comment1;
    std::string Comment2;
    std::string Text1;
    std::string Text2;
    char Outgoing = 0;
    //! The prototype's copy is the variable the status descriptor binds.
    std::int16_t StatusToSend = 0;

private:
    //! When the message was made, counted over the run: the pair is looked
    //! for in the order the messages arrived, not the order they are listed.
    std::uint64_t made_ = NextMade();
    static std::uint64_t NextMade();
};
