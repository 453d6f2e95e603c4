/*
 * Tells whether the terminal's groups and items agree with the simulator's store. Snapshot copies
 * what a nick's session is shown, and ReplicaDifferences walks the terminal's groups against that
 * copy, pairing items by id. CompareItem adjusts the server's values where the terminal rightly
 * holds something else, and CompareFields writes them as wire bytes that the item's own options
 * read back through ComparingFields. Each step appends lines to one shared list, which stays empty
 * on agreement.
 */
#include "tests/e2e/Replica.h"

#include <cstdio>
#include <stdexcept>

#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Option.h"
#include "core/Packet.h"
#include "core/ScalarOptions.h"
#include "core/UserKind.h"
#include "market/MarketHost.h"
#include "market/Orders.h"
#include "market/RepoInfo.h"
#include "sim/engine/Wire.h"

namespace e2e {
namespace {

constexpr int kDirectOrder = 55, kRemovedDirectOrder = 61, kRepoOrder = 77, kRemovedRepoOrder = 78, kRepoInfo = 80,
              kRight = 36;

// Both sides of a comparison pass through the same overload, so equal text stands for equal
// values.
std::string Text(std::int32_t v) { return std::to_string(v); }
std::string Text(std::uint16_t v) { return std::to_string(v); }
// Shown as a number from 0 to 255, so a byte of 0xFF gives 255 rather than -1 and unprintable
// characters stay legible.
std::string Text(char v) { return std::to_string(static_cast<int>(static_cast<unsigned char>(v))); }
// Seventeen significant digits tell any two different finite doubles apart: 450.5 stays 450.5,
// while 0.1 becomes 0.10000000000000001.
std::string Text(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
// The quotes keep an empty string visible in a difference line.
std::string Text(const std::string& v) { return '"' + v + '"'; }

// Reads a full object from the server's bytes into an item that holds it
// already, noting for every wire field what the item held before and what
// the server says.
class ComparingFields final : public ILetterFields {
public:
    // Only a reference is kept, so the server's reader must outlive this object.
    explicit ComparingFields(ILetterFields& server) : server_(server) {}
    // Every field is asked for and compared, one read at a time.
    TMask* ReadMask() override { return nullptr; }
    MaskedPacketFields* PacketFields() override { return nullptr; }

    void GetChar(char& p) override { Take(p, [&] { server_.GetChar(p); }); }
    void GetWord(std::uint16_t& p) override { Take(p, [&] { server_.GetWord(p); }); }
    void GetLong(std::int32_t& p) override { Take(p, [&] { server_.GetLong(p); }); }
    void GetFix2(double& p) override { Take(p, [&] { server_.GetFix2(p); }); }
    void GetFix4(double& p) override { Take(p, [&] { server_.GetFix4(p); }); }
    void GetText(std::string& p) override { Take(p, [&] { server_.GetText(p); }); }
    // One call fills both values, so both old ones are turned to text before it and noted as a
    // pair.
    void GetVP(double& value, std::int32_t& count) override {
        const std::string before = Text(value) + " " + Text(count);
        server_.GetVP(value, count);
        Note(before, Text(value) + " " + Text(count));
    }
    void GetDT(std::int32_t& date, std::int32_t& time) override {
        const std::string before = Text(date) + " " + Text(time);
        server_.GetDT(date, time);
        Note(before, Text(date) + " " + Text(time));
    }
    void GetMultiChar(std::span<char, 8> p) override { Many(p, [&] { server_.GetMultiChar(p); }); }
    void GetMultiChar2(std::span<char, 7> p) override { Many(p, [&] { server_.GetMultiChar2(p); }); }

    // Reading never writes.
    void PutChar(char) override { Unexpected(); }
    void PutWord(std::uint16_t) override { Unexpected(); }
    void PutLong(std::int32_t) override { Unexpected(); }
    void PutFix2(double) override { Unexpected(); }
    void PutFix4(double) override { Unexpected(); }
    void PutText(std::string_view) override { Unexpected(); }
    void PutVP(double, std::int32_t) override { Unexpected(); }
    void PutDT(std::int32_t, std::int32_t) override { Unexpected(); }
    void PutMultiChar(std::span<const char, 8>) override { Unexpected(); }
    void PutMultiChar2(std::span<const char, 7>) override { Unexpected(); }

    //! The values of the option read last: here, then the server's.
    std::string here, there;

private:
    // The old value must be taken first, since the read overwrites it in place. A read that throws
    // notes nothing.
    template <class V, class F>
    void Take(V& place, F read) {
        const std::string before = Text(place);
        read();
        Note(before, Text(place));
    }
    // The span refers to the caller's characters, so the second loop sees what the read put there.
    // Bytes 1 and 0 become "1 0 ".
    template <class S, class F>
    void Many(S place, F read) {
        std::string before;
        for (char c : place) before += Text(c) + " ";
        read();
        std::string after;
        for (char c : place) after += Text(c) + " ";
        Note(before, after);
    }
    // Appends rather than assigns, because one option may read several values: 7 and then 9 leave
    // "7 9 ". The caller clears both strings before each option.
    void Note(const std::string& before, const std::string& after) {
        here += before + " ";
        there += after + " ";
    }
    // The exception is a std::exception, so a write attempted during a read ends up in
    // CompareFields as an unreadable field.
    [[noreturn]] static void Unexpected() { throw std::logic_error("a full object is only read"); }

    ILetterFields& server_;
};

// Serves items that have no server object to take the class name from. A type the catalogue lacks
// gives "?".
const char* ClassName(const TItem& item) {
    const auto* def = sim::Catalogue::Builtin().Find(item.ObjType());
    return def ? def->cls.c_str() : "?";
}

// The differences of the fields of one item from the server's values.
void CompareFields(TItem& item, const sim::Object& o, const sim::Values& values, const std::string& name,
                   std::vector<std::string>& out) {
    // The bytes are written with the definition's full mask but read with the item's own, so a
    // disagreement between the two layouts shows up as well as one between values.
    sim::Writer w;
    sim::Catalogue::Write(w, *o.def, values, o.def->full);
    TData block = TData::FromBody(w.Body().data(), w.Body().size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    item.FlagMask(mask, ofFull);
    mask.SetPos(0);
    MaskedPacketFields server(packet, mask);
    ComparingFields fields(server);
    TOpList& options = *item.Options();
    // Each option is read in order, even one whose result is then ignored, because the reads share
    // one packet and a skipped one would shift those after it.
    for (int i = 0; i < options.Count(); ++i) {
        TOption& option = options.Option(i);
        fields.here.clear();
        fields.there.clear();
        try {
            option.ReadFrom(fields, item, ofFull);
        } catch (const std::exception& e) {
            // After a failed read the place in the packet can't be relied on, so the remaining
            // fields and the check for leftover bytes are given up.
            out.push_back(name + ": field " + std::to_string(i) + " unreadable: " + e.what());
            return;
        }
        // A placeholder keeps nothing of its own.
        if (!option.HasField() || fields.here == fields.there) continue;
        // Options and definition fields are matched by index; an option beyond the last field is
        // named by its number, such as "#12".
        const std::string field =
            static_cast<std::size_t>(i) < o.def->fields.size() ? o.def->fields[static_cast<std::size_t>(i)].name : "#" + std::to_string(i);
        out.push_back(name + " field " + field + ": " + fields.here + "here, " + fields.there + "on the server");
    }
    if (packet.Left() != 0) out.push_back(name + ": " + std::to_string(packet.Left()) + " bytes of the server's left unread");
}

// The differences of one item from the server's object.
void CompareItem(TItem& item, const sim::Object& o, std::vector<std::string>& out) {
    const std::string name = "item " + std::to_string(o.id) + " (" + o.def->cls + ")";
    // Options of another class could not make sense of this object's bytes, so a wrong type ends
    // the comparison.
    if (item.ObjType() != o.Type()) {
        out.push_back(name + ": type " + std::to_string(item.ObjType()) + " here");
        return;
    }
    // The fields are still compared after a version mismatch, so a change the server kept to
    // itself gives two lines, one for the version and one for the field.
    if (item.Version() != static_cast<std::int32_t>(o.version))
        out.push_back(name + ": version " + std::to_string(item.Version()) + " here, " + std::to_string(o.version) +
                      " on the server");
    // Adjusted below as a copy, so the snapshot keeps what the server sent.
    sim::Values values = o.values;
    // A right's long carries a byte for each kind of owner; the terminal
    // keeps its owner's byte alone.
    if (o.Type() == kRight && item.Group() && item.Group()->Owner()) {
        // With an offset of 1 the shift is 8 and the mask 0xFF00, so 0x7F0005FF becomes 0x0500.
        // The 64-bit constant keeps a shift of 24 from overflowing an int.
        const int shift = 8 * TRtOption::MaskOffset(item.Group()->Owner()->ObjType());
        const int rights = o.def->Find("Rights");
        values.SetInt(*o.def, rights, values.Int(*o.def, rights) & (std::int64_t{0xFF} << shift));
    }
    // The terminal keeps no trade account of another firm's direct or repo
    // order, nor of the other side of a repo obligation it is a side of,
    // read after the first full update of the login; what it read during
    // that update it holds as sent. Either is what it should hold.
    const std::uint32_t firm = MarketHost().UserFirmId();
    // Takes the held value before CompareFields overwrites it. If the server has 7, a held 7 or 0
    // passes, while a held 5 is reported against 0.
    auto hide = [&](const char* field, std::int32_t held) {
        const int at = o.def->Find(field);
        if (held != values.Int(*o.def, at)) values.SetInt(*o.def, at, 0);
    };
    const bool direct = o.Type() == kDirectOrder || o.Type() == kRemovedDirectOrder;
    const bool repo = o.Type() == kRepoOrder || o.Type() == kRemovedRepoOrder;
    if ((direct || (repo && !IsRootOrOper())) && static_cast<std::uint32_t>(o.Int("FromFirmId")) != firm)
        if (const auto* order = dynamic_cast<const TOrder*>(&item)) hide("TrdAccId", order->TrdAccId);
    if (o.Type() == kRepoInfo && !IsRootOrOper() && !IsConfUser()) {
        // With the user's firm as seller only, just the buyer's account may be held as 0. A firm
        // on both sides, or on neither, is expected to hold both as sent.
        const auto seller = static_cast<std::uint32_t>(o.Int("SellerFirmId"));
        const auto buyer = static_cast<std::uint32_t>(o.Int("BuyerFirmId"));
        const auto* obligation = dynamic_cast<const TRepoInfo*>(&item);
        if (obligation && (firm == seller || firm == buyer)) {
            if (firm != buyer) hide("BuyerTrdAccId", obligation->Buyer.TrdAccId);
            if (firm != seller) hide("SellerTrdAccId", obligation->Seller.TrdAccId);
        }
    }
    CompareFields(item, o, values, name, out);
}

}  // namespace

// The copying is done inside one Call and returned by value, so the caller can compare without
// touching the live store.
StoreSnapshot Snapshot(sim::Simulator& simulator, const std::string& nick) {
    return simulator.Call([&](sim::Server& s) {
        StoreSnapshot snap;
        // Without a session for the nick this is 0: no member is then filtered out and self is 0.
        const int session = s.SessionOfNick(nick);
        const std::uint32_t self = session ? s.Session(session)->userId : 0;
        for (const auto& [gid, g] : s.store().Groups()) {
            // Made before the members are filtered, so a group whose objects are all hidden still
            // appears, empty, and is not taken for one the server lacks.
            StoreSnapshot::Group& copy = snap.groups[gid];
            copy.wnd = g.wnd;
            copy.owner = g.owner;
            for (std::uint32_t id : g.members) {
                if (session && !s.ShownTo(session, *s.store().Find(id))) continue;
                sim::Object o = *s.store().Find(id);
                // The session's own user object keeps its secrets; those of other objects are
                // blanked before they are compared.
                if (o.id != self) o.values = sim::Catalogue::WithoutSecrets(*o.def, std::move(o.values));
                copy.objects.push_back(std::move(o));
            }
        }
        return snap;
    });
}

std::vector<std::string> ReplicaDifferences(const StoreSnapshot& server) {
    std::vector<std::string> out;
    // Every group here is one of the server's, with everything in it.
    for (const auto& [gid, group] : GroupMap()) {
        const auto it = server.groups.find(gid);
        const std::string name = "group " + std::to_string(gid);
        if (it == server.groups.end()) {
            out.push_back(name + ": not on the server");
            continue;
        }
        if (group->WndType() != it->second.wnd)
            out.push_back(name + ": window type " + std::to_string(group->WndType()) + " here, " +
                          std::to_string(it->second.wnd) + " on the server");
        // Holds the objects not yet paired with an item, as pointers into the snapshot.
        std::map<std::uint32_t, const sim::Object*> theirs;
        for (const sim::Object& o : it->second.objects)
            if (TItemReg::Find(static_cast<unsigned>(o.Type()))) theirs[o.id] = &o;
        for (int i = 0; i < group->GetCount(); ++i) {
            TItem* item = group->Item(i);
            const auto t = theirs.find(item->ObjID);
            if (t == theirs.end()) {
                out.push_back(name + ": item " + std::to_string(item->ObjID) + " (" + ClassName(*item) +
                              ") is not on the server");
                continue;
            }
            CompareItem(*item, *t->second, out);
            // Whatever is left after the loop is missing here. A second item with the same id
            // finds no partner and is reported as not on the server.
            theirs.erase(t);
        }
        for (const auto& [id, o] : theirs) out.push_back(name + ": item " + std::to_string(id) + " (" + o->def->cls + ") missing");
    }
    // Every group of the server that the terminal can know of is here: the
    // sub-groups of the items it holds (the root groups it makes itself).
    for (const auto& [gid, group] : server.groups) {
        if (group.owner == 0 || FindGroup(gid)) continue;
        // A missing group counts only if its owner item is held in some group here; the first such
        // find is enough, so the group is reported once.
        for (const auto& [ownerGid, ownerGroup] : GroupMap()) {
            if (ownerGroup->FindById(group.owner)) {
                out.push_back("group " + std::to_string(gid) + " of item " + std::to_string(group.owner) + " missing");
                break;
            }
        }
    }
    return out;
}

}  // namespace e2e
