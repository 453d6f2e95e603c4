/*
 * Carries item fields to and from a packet, with the mask deciding which ones travel. Each call
 * first takes one bit through mask_.Get(), which steps the cursor even when the bit is clear, so
 * the calls must follow descriptor order. Put and Get methods pair up: both move the same values
 * in the same order under the same bit.
 */
#include "core/LetterFields.h"

#include "core/Mask.h"
#include "core/Packet.h"

// With mask bits 1, 0, 1 from the cursor on, three Put calls write the first and third value. Past
// bit 127 Get() throws before the packet is touched.
void MaskedPacketFields::PutChar(char value) {
    if (mask_.Get()) packet_.PutChar(value);
}

void MaskedPacketFields::PutWord(std::uint16_t value) {
    if (mask_.Get()) packet_.PutWord(value);
}

void MaskedPacketFields::PutLong(std::int32_t value) {
    if (mask_.Get()) packet_.PutLong(value);
}

// Two and four decimals differ only in how the descriptors edit and compare
// the value; both send the whole double.
void MaskedPacketFields::PutFix2(double value) {
    if (mask_.Get()) packet_.PutDouble(value);
}

void MaskedPacketFields::PutFix4(double value) {
    if (mask_.Get()) packet_.PutDouble(value);
}

void MaskedPacketFields::PutText(std::string_view value) {
    if (mask_.Get()) packet_.PutText(value);
}

void MaskedPacketFields::PutVP(double value, std::int32_t count) {
    // One Get() covers both values; a second would take the next field's bit and shift every later
    // field.
    if (!mask_.Get()) return;
    packet_.PutDouble(value);
    packet_.PutLong(count);
}

void MaskedPacketFields::PutDT(std::int32_t date, std::int32_t time) {
    if (!mask_.Get()) return;
    packet_.PutLong(date);
    packet_.PutLong(time);
}

void MaskedPacketFields::PutMultiChar(std::span<const char, 8> bytes) {
    if (!mask_.Get()) return;
    for (char c : bytes) packet_.PutChar(c);
}

void MaskedPacketFields::PutMultiChar2(std::span<const char, 7> bytes) {
    // Seven chars here against eight in PutMultiChar: GetMultiChar2 must read as many, or the next
    // field starts at the wrong byte.
    if (!mask_.Get()) return;
    for (char c : bytes) packet_.PutChar(c);
}

void MaskedPacketFields::GetChar(char& place) {
    if (mask_.Get()) place = packet_.GetChar();
}

void MaskedPacketFields::GetWord(std::uint16_t& place) {
    if (mask_.Get()) place = packet_.GetWord();
}

void MaskedPacketFields::GetLong(std::int32_t& place) {
    if (mask_.Get()) place = packet_.GetLong();
}

void MaskedPacketFields::GetFix2(double& place) {
    if (mask_.Get()) place = packet_.GetDouble();
}

void MaskedPacketFields::GetFix4(double& place) {
    if (mask_.Get()) place = packet_.GetDouble();
}

void MaskedPacketFields::GetText(std::string& place) {
    if (mask_.Get()) place = packet_.GetText();
}

void MaskedPacketFields::GetVP(double& value, std::int32_t& count) {
    if (!mask_.Get()) return;
    // Separate statements fix the read order to the one PutVP wrote.
    value = packet_.GetDouble();
    count = packet_.GetLong();
}

void MaskedPacketFields::GetDT(std::int32_t& date, std::int32_t& time) {
    if (!mask_.Get()) return;
    date = packet_.GetLong();
    time = packet_.GetLong();
}

void MaskedPacketFields::GetMultiChar(std::span<char, 8> place) {
    if (!mask_.Get()) return;
    for (char& c : place) c = packet_.GetChar();
}

void MaskedPacketFields::GetMultiChar2(std::span<char, 7> place) {
    if (!mask_.Get()) return;
    for (char& c : place) c = packet_.GetChar();
}
