// Feeds arbitrary bytes to the field codec as a received body. Two walks run
// over it: one reads whatever field the next tag announces (and a blob after
// every long that a chunk follows), the other tries readers regardless of the
// tag. Every failure must be one of the codec's own exceptions and leave the
// position where it was; everything read must write back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Mask.h"
#include "core/Packet.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The block that read values are written back into, made once.
TData& RewriteBlock() {
    static TData block(300);
    return block;
}

// Writes back what was read and compares with the field as received.
void CheckRewrite(const std::uint8_t* field, std::size_t size, void (*put)(TPacket&, const void*), const void* value) {
    TData& out = RewriteBlock();
    TPacket w;
    w.SetBody(&out);
    put(w, value);
    Check(out.BodyLength() == size && std::memcmp(out.Body(), field, size) == 0);
}

// One read of the reader `which`; answers false when the codec refused it.
bool ReadOne(TPacket& p, const TData& block, int which, std::vector<std::uint8_t>& scratch) {
    const std::size_t before = p.Position();
    const std::uint8_t* field = block.Body() + before;
    try {
        switch (which) {
        case 0: {
            const std::int32_t v = p.GetLong();
            Check(p.Position() == before + 5);
            CheckRewrite(field, 5, [](TPacket& w, const void* x) { w.PutLong(*static_cast<const std::int32_t*>(x)); }, &v);
            // A long followed by a chunk may be the length of a blob.
            if (p.Left() >= 2 && field[5] >= PacketText) {
                const std::size_t at = p.Position();
                const std::size_t room = v < 0 ? 0 : std::min<std::size_t>(std::size_t(v), p.Left());
                scratch.assign(room, 0);
                try {
                    p.GetBlob(scratch, v);
                    Check(v >= 0 && p.Position() == at + std::size_t(v) + (std::size_t(v) + 249) / 250);
                } catch (const EPacket&) {
                    Check(p.Position() == at);
                }
            }
            break;
        }
        case 1: {
            const char c = p.GetChar();
            CheckRewrite(field, 2, [](TPacket& w, const void* x) { w.PutChar(*static_cast<const char*>(x)); }, &c);
            break;
        }
        case 2: {
            const std::uint16_t v = p.GetWord();
            CheckRewrite(field, 3, [](TPacket& w, const void* x) { w.PutWord(*static_cast<const std::uint16_t*>(x)); }, &v);
            break;
        }
        case 3: {
            const double d = p.GetDouble();
            CheckRewrite(field, 9, [](TPacket& w, const void* x) { w.PutDouble(*static_cast<const double*>(x)); }, &d);
            break;
        }
        case 4: {
            TMask mask;
            mask.SetPos(77);
            p.GetMask(mask);
            Check(mask.Pos() == 77);
            mask.SetPos(0);
            int set = 0;
            try {
                for (;;) set += mask.Get();
            } catch (const EMaskWrongBit&) {
                Check(mask.Pos() == 128);
            }
            (void)set;
            break;
        }
        default: {
            const std::string text = p.GetText();
            const std::size_t size = std::size_t(field[0]) - 3;
            Check(p.Position() == before + size);
            // Up to its first zero the text must come back byte for byte.
            TData& out = RewriteBlock();
            TPacket w;
            w.SetBody(&out);
            w.PutText(text);
            const std::size_t chars = out.BodyLength() - 2;
            Check(chars <= size - 2 && std::memcmp(out.Body() + 1, field + 1, chars) == 0);
            Check(chars == size - 2 || field[1 + chars] == 0);
            break;
        }
        }
        return true;
    } catch (const EPacket&) {
    } catch (const Exception&) {
        // The only plain codec failures: an exhausted body for a char.
        Check(which == 1 && p.Left() < 2);
    }
    Check(p.Position() == before);
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte steers the second walk; the rest is the body.
    const std::uint8_t steer = data[0];
    TData block = TData::FromBody(data + 1, size - 1);
    const std::vector<std::uint8_t> original(block.Body(), block.Body() + block.BodyLength());
    std::vector<std::uint8_t> scratch;

    TPacket p;
    p.SetBody(&block);
    for (;;) {
        std::uint8_t tag = 0;
        try {
            tag = p.NextTag();
        } catch (const EPacket&) {
            break;
        }
        // The tag promised the whole field: its reader must accept it, except
        // for a mask, whose reader wants five bytes and the map's bytes.
        const bool read = ReadOne(p, block, tag < PacketText ? tag : 5, scratch);
        Check(read || tag == PacketMask);
        if (!read) break;
    }

    TPacket q;
    q.SetBody(&block);
    for (int step = 0; step < 4096 && q.Left() != 0; ++step) {
        const int which = (steer + step * 3) % 6;
        if (!ReadOne(q, block, which, scratch)) {
            std::uint8_t tag = 0;
            try {
                tag = q.NextTag();
            } catch (const EPacket&) {
                break;
            }
            if (!ReadOne(q, block, tag < PacketText ? tag : 5, scratch)) break;
        }
    }

    // Reading never writes into the received body.
    Check(std::equal(original.begin(), original.end(), block.Body()));
    return 0;
}
