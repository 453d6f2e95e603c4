#pragma once
// A protocol letter: the body of one frame, built for sending or read after
// receiving. Item classes reach the wire only through the masked field
// operations (ILetterFields): each takes the next bit of the letter's field
// mask and moves its field(s) only when that bit is set, so one walk over a
// class's field descriptors serves full objects, partial updates, creates and
// changes. The letter supplies them over its own codec and mask.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Packet.h"

class TLetter final : public ILetterFields {
public:
    //! Outgoing: owns a block large enough for any body, mask clear.
    TLetter();
    //! Incoming: reads the received block, which stays with the caller.
    explicit TLetter(TData* received);
    ~TLetter() override;
    TLetter(const TLetter&) = delete;
    TLetter& operator=(const TLetter&) = delete;

    TPacket& Packet() { return packet_; }
    TMask& Mask() { return mask_; }
    //! The block the codec writes to or reads from.
    TData* Block() { return block_; }

    void PutChar(char value) override { fields_.PutChar(value); }
    void PutWord(std::uint16_t value) override { fields_.PutWord(value); }
    void PutLong(std::int32_t value) override { fields_.PutLong(value); }
    void PutFix2(double value) override { fields_.PutFix2(value); }
    void PutFix4(double value) override { fields_.PutFix4(value); }
    void PutText(std::string_view value) override { fields_.PutText(value); }
    void PutVP(double value, std::int32_t count) override { fields_.PutVP(value, count); }
    void PutDT(std::int32_t date, std::int32_t time) override { fields_.PutDT(date, time); }
    void PutMultiChar(std::span<const char, 8> bytes) override { fields_.PutMultiChar(bytes); }
    void PutMultiChar2(std::span<const char, 7> bytes) override { fields_.PutMultiChar2(bytes); }

    void GetChar(char& place) override { fields_.GetChar(place); }
    void GetWord(std::uint16_t& place) override { fields_.GetWord(place); }
    void GetLong(std::int32_t& place) override { fields_.GetLong(place); }
    void GetFix2(double& place) override { fields_.GetFix2(place); }
    void GetFix4(double& place) override { fields_.GetFix4(place); }
    void GetText(std::string& place) override { fields_.GetText(place); }
    void GetVP(double& value, std::int32_t& count) override { fields_.GetVP(value, count); }
    void GetDT(std::int32_t& date, std::int32_t& time) override { fields_.GetDT(date, time); }
    void GetMultiChar(std::span<char, 8> place) override { fields_.GetMultiChar(place); }
    void GetMultiChar2(std::span<char, 7> place) override { fields_.GetMultiChar2(place); }

private:
    std::unique_ptr<TData> own_;  // outgoing letters only
    TData* block_ = nullptr;
    TPacket packet_;
    TMask mask_;
    MaskedPacketFields fields_{packet_, mask_};
};
