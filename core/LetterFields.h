#pragma once
// The masked field operations through which item classes reach the wire.
// Each call takes the next bit of the letter's field mask and moves its
// field(s) only when that bit is set, so one walk over a class's field
// descriptors serves full objects, changes, creates and change requests.
// The descriptors and items see only this interface: the letter itself
// lives with the connection, above the item framework.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class MaskedPacketFields;
class TMask;
class TPacket;

class ILetterFields {
public:
    virtual ~ILetterFields() = default;

    //! One char field under the next mask bit.
    virtual void PutChar(char value) = 0;
    //! One word field under the next mask bit.
    virtual void PutWord(std::uint16_t value) = 0;
    //! One long field under the next mask bit.
    virtual void PutLong(std::int32_t value) = 0;
    //! One double field (an amount shown with two decimals).
    virtual void PutFix2(double value) = 0;
    //! One double field (an amount shown with four decimals).
    virtual void PutFix4(double value) = 0;
    //! One text field.
    virtual void PutText(std::string_view value) = 0;
    //! A double, then a long, under one bit.
    virtual void PutVP(double value, std::int32_t count) = 0;
    //! The packed date, then the packed time, as two longs under one bit.
    virtual void PutDT(std::int32_t date, std::int32_t time) = 0;
    //! Eight char fields under one bit, byte 0 first.
    virtual void PutMultiChar(std::span<const char, 8> bytes) = 0;
    //! Seven char fields under one bit, byte 0 first.
    virtual void PutMultiChar2(std::span<const char, 7> bytes) = 0;

    //! Readers: a clear bit leaves the place untouched; a set bit stores what
    //! is read, field by field.
    virtual void GetChar(char& place) = 0;
    virtual void GetWord(std::uint16_t& place) = 0;
    virtual void GetLong(std::int32_t& place) = 0;
    virtual void GetFix2(double& place) = 0;
    virtual void GetFix4(double& place) = 0;
    virtual void GetText(std::string& place) = 0;
    virtual void GetVP(double& value, std::int32_t& count) = 0;
    virtual void GetDT(std::int32_t& date, std::int32_t& time) = 0;
    virtual void GetMultiChar(std::span<char, 8> place) = 0;
    virtual void GetMultiChar2(std::span<char, 7> place) = 0;

    //! The mask whose bits the readers take, when the letter has one: a
    //! reader may pass over fields whose bit is clear by moving its cursor.
    //! None means every field is asked for.
    virtual TMask* ReadMask() = 0;
    //! The letter as plain reads of a packet under a mask, when it is one: a
    //! reader may then take the fields from the packet itself.
    virtual MaskedPacketFields* PacketFields() = 0;
};

//! The field operations over a codec packet and a field mask (neither owned):
//! what a letter does with its own packet and mask (net/Letter.h derives
//! from it). Its readers are final: a descriptor list may read the packet
//! itself in their place (TOpList::ReadFrom), which must come to the same.
class MaskedPacketFields : public ILetterFields {
public:
    MaskedPacketFields(TPacket& packet, TMask& mask) : packet_(packet), mask_(mask) {}

    void PutChar(char value) override;
    void PutWord(std::uint16_t value) override;
    void PutLong(std::int32_t value) override;
    void PutFix2(double value) override;
    void PutFix4(double value) override;
    void PutText(std::string_view value) override;
    void PutVP(double value, std::int32_t count) override;
    void PutDT(std::int32_t date, std::int32_t time) override;
    void PutMultiChar(std::span<const char, 8> bytes) override;
    void PutMultiChar2(std::span<const char, 7> bytes) override;

    void GetChar(char& place) final;
    void GetWord(std::uint16_t& place) final;
    void GetLong(std::int32_t& place) final;
    void GetFix2(double& place) final;
    void GetFix4(double& place) final;
    void GetText(std::string& place) final;
    void GetVP(double& value, std::int32_t& count) final;
    void GetDT(std::int32_t& date, std::int32_t& time) final;
    void GetMultiChar(std::span<char, 8> place) final;
    void GetMultiChar2(std::span<char, 7> place) final;
    TMask* ReadMask() final { return &mask_; }
    MaskedPacketFields* PacketFields() final { return this; }
    TPacket& Packet() { return packet_; }
    TMask& Mask() { return mask_; }

private:
    TPacket& packet_;
    TMask& mask_;
};
