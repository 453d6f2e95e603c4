// The descriptor list on the wire: a test class with one descriptor of
// every kind reads a full object and a change, and writes a create request
// and a change request, byte for byte against the golden frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ItemGroup.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "tests/core/OptionTestItem.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

using namespace optest;

const golden::Frame& Golden(const std::string& name) {
    static const std::vector<golden::Frame> frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    for (const auto& f : frames)
        if (f.name == name) return f;
    throw std::runtime_error("no golden frame " + name);
}

//! A letter body being written, with its mask.
struct Outgoing {
    TData block;
    TPacket packet;
    TMask mask;
    MaskedPacketFields fields{packet, mask};
    Outgoing() { packet.SetBody(&block); }
    std::vector<std::uint8_t> Body() const { return {block.Body(), block.Body() + block.BodyLength()}; }
};

//! A received letter body, with its mask.
struct Incoming {
    TData block;
    TPacket packet;
    TMask mask;
    MaskedPacketFields fields{packet, mask};
    explicit Incoming(const std::vector<std::uint8_t>& body) : block(TData::FromBody(body.data(), body.size())) {
        packet.SetBody(&block);
    }
};

class OptionWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        StatusLong.fill(0);
        StatusByte.fill(0);
        StatusShort = 0;
    }
    void TearDown() override { item.reset(); }

    //! Reads a full object as the letter reader does: the mask from the
    //! class's flag 2, cursor back to bit 0, then the fields.
    void ReadFull(Item& target, const std::vector<std::uint8_t>& body) {
        Incoming in(body);
        model.list.FlagMask(in.mask, ofFull);
        in.mask.SetPos(0);
        model.list.ReadFrom(in.fields, target, ofFull);
        EXPECT_EQ(in.packet.Left(), 0u);
    }

    testenv::FakeSystemLog log;
    Model model;
    Dialog& d = model.dialog;
    std::unique_ptr<Item> item = model.NewItem();
};

TEST_F(OptionWireTest, FullObject) {
    ReadFull(*item, Golden("items_full_object").body);
    EXPECT_EQ(item->SubGid, 77001);
    optest::ExpectFields(*item, {.Id = 1001,
                                 .Rights = 5,  // a firm's right is the long's top byte
                                 .Flag = 1,
                                 .Letter = 'A',
                                 .Signed = -2,
                                 .Radio = 2,
                                 .LongState = -5,
                                 .State = 3,
                                 .Name = "Газпром",
                                 .Note = "line one\r\nline two",
                                 .Wnd = 17,
                                 .Short = -3,
                                 .Number = -123456,
                                 .Big = 4294967295u,
                                 .Small = 200,
                                 .Time = (9 << 16) | (30 << 8),
                                 .Date = (2024 << 16) | (3 << 8) | 15,
                                 .Price = 1234.5,
                                 .Amount = 1.2346,
                                 .Shown = 0.5,
                                 .Volume = {99.25, 10},
                                 .DtDate = (2025 << 16) | (12 << 8) | 31,
                                 .DtTime = (23 << 16) | (59 << 8),
                                 .Seven = {1, 0, 1, 0, 0, 0, 1},
                                 .Eight = {1, 2, 0, 44, 1, 1, 0, 0},
                                 .Unbound = 42});  // a descriptor without its edit still reads

    // The sub-group is made once, with the id read, the item as owner.
    ASSERT_NE(item->Sub, nullptr);
    EXPECT_EQ(item->Sub->GID, 77001u);
    EXPECT_EQ(item->Sub->Owner(), item.get());
    EXPECT_EQ(item->SubGroupCount(), 1);
    model.list.AfterRead(*item);
    EXPECT_EQ(GroupPathMap().at(TPathText(item->Sub->Path())), item->Sub);

    TItemGroup* first = item->Sub;
    std::vector<std::uint8_t> again = Golden("items_full_object").body;
    again[7] = 0x2d;  // another sub-group id
    ReadFull(*item, again);
    EXPECT_EQ(item->Sub, first) << "an item never gets a second sub-group";
    EXPECT_EQ(item->SubGroupCount(), 1);
    EXPECT_NE(item->SubGid, 77001);
}

TEST_F(OptionWireTest, SubGroupWhoseIdIsTakenIsLoggedAndDropped) {
    TItemGroup taken(77001, wtGroups, nullptr);
    ReadFull(*item, Golden("items_full_object").body);
    EXPECT_EQ(item->Sub, nullptr);
    EXPECT_EQ(item->SubGroupCount(), 0);
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[log.lines.size() - 2], "TGIDOption::ReadFrom() can't create a new ItemGroup");
    EXPECT_EQ(log.lines.back().rfind("Item Group 77001 already exists!", 0), 0u) << log.lines.back();
    EXPECT_EQ(item->Unbound, 42) << "the rest of the letter is read";
}

TEST_F(OptionWireTest, Change) {
    ReadFull(*item, Golden("items_full_object").body);
    Incoming in(Golden("items_change").body);
    in.packet.GetMask(in.mask);
    PlaceholderByte = 0;
    model.list.ReadFrom(in.fields, *item, ofUpdate);
    EXPECT_EQ(in.packet.Left(), 0u);
    EXPECT_EQ(in.mask.Pos(), OptionCount);

    EXPECT_EQ(PlaceholderByte, 7) << "a placeholder reads into the shared byte";
    EXPECT_EQ(item->Rights, 9) << "flag 8: the update is stored";
    EXPECT_EQ(item->Radio, 2) << "no flag 8: read and dropped";
    EXPECT_EQ(item->Name, "Лукойл");
    EXPECT_EQ(item->Number, 77);
    EXPECT_EQ(item->Time, (14 << 16) | (15 << 8));
    EXPECT_EQ(item->Volume.Value, 1.5);
    EXPECT_EQ(item->Volume.Count, 3);
    EXPECT_EQ(item->Eight, (std::array<char, 8>{0, 1, 1, static_cast<char>(200), 0, 0, 1, 1}));
    // Fields whose bit is clear keep their values.
    EXPECT_EQ(item->Id, 1001);
    EXPECT_EQ(item->Letter, 'A');
    EXPECT_EQ(item->Date, (2024 << 16) | (3 << 8) | 15);
    EXPECT_EQ(item->Unbound, 42);
}

TEST_F(OptionWireTest, CreateRequest) {
    d.id = 2002;
    d.rights.rights = 0x0b;
    d.rights.ownerType = 87;  // an internet trader: byte 1
    d.flag.checked = true;
    d.letter = 'Z';
    d.signedEdit.text = "-100";
    d.radio.index = 1;
    d.name.text = "Новый";
    d.note.lines = {"a", "b"};
    d.wnd = 17;
    d.number.text = " -42abc";
    d.big.text = "4294967295";
    d.small.text = "255";
    d.hours.text = "7";
    d.minutes.text = "5";
    d.year.text = "2025";
    d.month.text = "13";
    d.day.text = "0";
    d.price.text = "10.005";
    d.amount.text = "1 234.5";
    d.shown.text = "0.1";
    d.volume.text = "2.5";
    d.count.text = "12";
    d.dtYear.text = "2024";
    d.dtMonth.text = "2";
    d.dtDay.text = "29";
    for (int i : {0, 1, 6}) d.seven[static_cast<size_t>(i)].checked = true;
    d.e0.checked = true;
    d.e1.index = 0;
    d.e3.text = "300";
    d.e7.checked = true;
    // Slots that a create never carries.
    StatusLong[1] = 55;
    StatusShort = 66;

    // The builder: the mask of flag 1, not sent, then the fields.
    Outgoing out;
    model.list.FlagMask(out.mask, ofCreate);
    out.mask.SetPos(0);
    model.list.WriteTo(out.fields);
    EXPECT_EQ(out.Body(), Golden("items_create_request").body);

    // The receiving side reads the same set back.
    Incoming in(out.Body());
    model.list.FlagMask(in.mask, ofCreate);
    in.mask.SetPos(0);
    item->OwnerType = 87;
    model.list.ReadFrom(in.fields, *item, ofCreate);
    EXPECT_EQ(in.packet.Left(), 0u);
    EXPECT_EQ(item->Id, 2002);
    EXPECT_EQ(item->Rights, 0x0b);
    EXPECT_EQ(item->Radio, 1);
    EXPECT_EQ(item->Note, "a\r\nb");
    EXPECT_EQ(item->Small, 255);
    EXPECT_EQ(item->Date, (2025 << 16) | (1 << 8) | 31);
    EXPECT_EQ(item->DtTime, -1);
    EXPECT_EQ(item->Amount, 1234.5);
    EXPECT_EQ(item->LongState, 0) << "not in a create";
}

TEST_F(OptionWireTest, ChangeRequest) {
    ReadFull(*item, Golden("items_full_object").body);
    model.list.ItemToControls(*item);
    StatusShort = item->Short;
    // The user edits, an action changes a state.
    d.radio.index = 0;
    StatusLong[1] = 9;
    d.name.text = "Роснефть";
    d.note.SetText("short");
    StatusShort = 4;
    d.number.text = "7";
    d.price.text = "1234.5005";  // within the two-decimal tolerance

    Outgoing out;
    model.list.ChangedMask(out.mask, *item);
    ASSERT_FALSE(out.mask.IsEmpty());
    out.packet.PutMask(out.mask);
    out.mask.SetPos(0);
    model.list.WriteTo(out.fields);
    EXPECT_EQ(out.Body(), Golden("items_change_request").body);

    // Applied as an update, the request gives the item the edited values.
    Incoming in(out.Body());
    in.packet.GetMask(in.mask);
    model.list.ReadFrom(in.fields, *item, ofUpdate);
    EXPECT_EQ(in.packet.Left(), 0u);
    EXPECT_EQ(item->LongState, 9);
    EXPECT_EQ(item->Name, "Роснефть");
    EXPECT_EQ(item->Note, "short");
    EXPECT_EQ(item->Short, 4);
    EXPECT_EQ(item->Number, 7);
    EXPECT_EQ(item->Radio, 2) << "the radio descriptor takes no updates";
}

// A list may hold more entries than the mask has bits: it is built, and
// the entry past bit 127 fails in the mask when its bit is marked, read or
// written, the read as any failing entry does.
TEST_F(OptionWireTest, EntriesPastTheMaskFailInTheMask) {
    // The placeholders, the number at bit 2, placeholders up to bit 127.
    const auto build = [this](TOpList& list, Item& proto) {
        proto.TItem::DefineOptions();
        list.Emplace<TIntOption>(&Item::Number, &d.number, All);
        while (list.Count() < TMask::BitCount) list.Emplace<TNoOption>();
    };
    TOpList fits;
    Item fitsProto{&fits};
    build(fits, fitsProto);
    TMask full;
    fits.FlagMask(full, ofFull);
    EXPECT_EQ(full.Pos(), TMask::BitCount) << "a list as long as the mask fills it";

    for (const int flags : {0, int{ofFull}}) {
        TOpList longer;
        Item proto{&longer};
        build(longer, proto);
        longer.Emplace<TIntOption>(&Item::Unbound, &d.count, flags);
        ASSERT_EQ(longer.Count(), TMask::BitCount + 1);

        TMask mask;
        try {
            longer.FlagMask(mask, ofFull);
            ADD_FAILURE() << flags;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), flags ? "Bit out of mask in TMask::Set()" : "Bit out of mask in TMask::Reset()");
        }

        // A change that carries only the number: the entries up to the
        // mask's end are passed over, the last one fails taking its bit.
        Outgoing out;
        out.mask.SetPos(2);
        out.mask.Set();
        out.mask.SetPos(0);
        out.packet.PutLong(5);
        Incoming in(out.Body());
        in.mask = out.mask;
        Item target{&longer};
        log.lines.clear();
        const std::string want = "Error reading option 128 in object type 250 (Error in data packet!)";
        try {
            longer.ReadFrom(in.fields, target, ofUpdate);
            ADD_FAILURE() << flags;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), want);
        }
        EXPECT_EQ(log.lines, std::vector<std::string>{want});
        EXPECT_EQ(target.Number, 5) << "the entries before the failing one are read";

        Outgoing write;
        EXPECT_THROW(longer.WriteTo(write.fields), EMaskWrongBit);
    }
}

TEST_F(OptionWireTest, ReadErrorNamesTheEntryAndTheType) {
    ReadFull(*item, Golden("items_full_object").body);
    item->OwnerType = 5;  // a root user owns no rights
    item->Flag = 9;
    log.lines.clear();
    Incoming in(Golden("items_full_object").body);
    model.list.FlagMask(in.mask, ofFull);
    in.mask.SetPos(0);
    const std::string want =
        "Error reading option 4 in object type 250 (Wrong ObjType in TRtOption::MaskOffset())";
    try {
        model.list.ReadFrom(in.fields, *item, ofFull);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), typeid(Exception));
        EXPECT_EQ(e.Message(), want);
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{want});
    EXPECT_EQ(in.mask.Pos(), iRights) << "the owner is asked before the long is read";
    EXPECT_EQ(item->Flag, 9) << "entries after the failing one are not read";

    // A codec error is wrapped the same way; its class is not kept.
    std::vector<std::uint8_t> cut = Golden("items_full_object").body;
    cut.resize(8);  // the sub-group id's long breaks off
    Incoming broken(cut);
    model.list.FlagMask(broken.mask, ofFull);
    broken.mask.SetPos(0);
    try {
        model.list.ReadFrom(broken.fields, *item, ofFull);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), typeid(Exception));
        EXPECT_EQ(e.Message().rfind("Error reading option 3 in object type 250 (", 0), 0u) << e.Message();
    }
}

TEST_F(OptionWireTest, ForeignErrorsPassUnchanged) {
    struct Failing : TOption {
        Failing() : TOption(ofFull) {}
        void ItemToControls(TItem&) override {}
        bool Changed(const TItem&) const override { return false; }
        void ReadFrom(ILetterFields&, TItem&, int) override { throw std::runtime_error("not ours"); }
        void WriteTo(ILetterFields&) const override {}
        void ControlsToItem(TItem&) override {}
    };
    TOpList list;
    list.Emplace<Failing>();
    Incoming in({});
    EXPECT_THROW(list.ReadFrom(in.fields, *item, ofFull), std::runtime_error);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(OptionWireTest, RightsWriteTheDialogOwnersByte) {
    const struct {
        int owner;
        std::int32_t sent;
    } cases[] = {{10, 0x5a}, {88, 0x5a00}, {9, 0x5a0000}, {34, 0x5a000000}};
    TOpList rights;
    rights.Emplace<TRtOption>(&Item::Rights, &Item::OwnerTypeOf, &d.rights, ofCreate);
    d.rights.rights = 0x5a;
    for (const auto& c : cases) {
        d.rights.ownerType = c.owner;
        Outgoing out;
        rights.FlagMask(out.mask, ofCreate);
        out.mask.SetPos(0);
        rights.WriteTo(out.fields);
        Incoming in(out.Body());
        EXPECT_EQ(in.packet.GetLong(), c.sent) << c.owner;
    }
    d.rights.ownerType = 0;
    Outgoing out;
    EXPECT_THROW(rights.WriteTo(out.fields), Exception) << "a right without owner";
}

TEST_F(OptionWireTest, UpdateWithoutFlag8ChangesAllButRadioAndRights) {
    TOpList plain;
    plain.Emplace<TCharOption>(&Item::Letter, &d.letter, ofFull);
    plain.Emplace<TRtOption>(&Item::Rights, &Item::OwnerTypeOf, &d.rights, ofFull);
    plain.Emplace<TRadioOption>(&Item::Radio, &d.radio, ofFull);
    Outgoing out;
    out.packet.PutChar('x');
    out.packet.PutLong(0x7f000000);
    out.packet.PutChar(1);
    Incoming in(out.Body());
    plain.FlagMask(in.mask, ofFull);
    in.mask.SetPos(0);
    item->Rights = 3;
    item->Radio = 2;
    plain.ReadFrom(in.fields, *item, ofUpdate);
    EXPECT_EQ(in.packet.Left(), 0u) << "every field is consumed";
    EXPECT_EQ(item->Letter, 'x');
    EXPECT_EQ(item->Rights, 3);
    EXPECT_EQ(item->Radio, 2);
}

TEST_F(OptionWireTest, ReadingWithAClearBitKeepsTheRightsByte) {
    // Only the bit of entry iRights is clear; its mode allows updates.
    TOpList rights;
    rights.Emplace<TRtOption>(&Item::Rights, &Item::OwnerTypeOf, &d.rights, ofFull | ofUpdate);
    item->Rights = 3;
    Incoming in({});
    rights.ReadFrom(in.fields, *item, ofUpdate);
    EXPECT_EQ(item->Rights, 3);
}

// Passes every call on to a masked letter without showing its mask, so
// that a list asks each of its entries in turn: the reference for a list
// that passes plain entries over where their bit is clear.
class AskingEveryEntry final : public ILetterFields {
public:
    explicit AskingEveryEntry(ILetterFields& letter) : l_(letter) {}
    // No mask and no packet: the readers ask for every entry.
    TMask* ReadMask() override { return nullptr; }
    MaskedPacketFields* PacketFields() override { return nullptr; }
    void PutChar(char v) override { l_.PutChar(v); }
    void PutWord(std::uint16_t v) override { l_.PutWord(v); }
    void PutLong(std::int32_t v) override { l_.PutLong(v); }
    void PutFix2(double v) override { l_.PutFix2(v); }
    void PutFix4(double v) override { l_.PutFix4(v); }
    void PutText(std::string_view v) override { l_.PutText(v); }
    void PutVP(double v, std::int32_t n) override { l_.PutVP(v, n); }
    void PutDT(std::int32_t d, std::int32_t t) override { l_.PutDT(d, t); }
    void PutMultiChar(std::span<const char, 8> b) override { l_.PutMultiChar(b); }
    void PutMultiChar2(std::span<const char, 7> b) override { l_.PutMultiChar2(b); }
    void GetChar(char& p) override { l_.GetChar(p); }
    void GetWord(std::uint16_t& p) override { l_.GetWord(p); }
    void GetLong(std::int32_t& p) override { l_.GetLong(p); }
    void GetFix2(double& p) override { l_.GetFix2(p); }
    void GetFix4(double& p) override { l_.GetFix4(p); }
    void GetText(std::string& p) override { l_.GetText(p); }
    void GetVP(double& v, std::int32_t& n) override { l_.GetVP(v, n); }
    void GetDT(std::int32_t& d, std::int32_t& t) override { l_.GetDT(d, t); }
    void GetMultiChar(std::span<char, 8> p) override { l_.GetMultiChar(p); }
    void GetMultiChar2(std::span<char, 7> p) override { l_.GetMultiChar2(p); }

private:
    ILetterFields& l_;
};

//! What an item holds, as an expectation for another.
Expected Holding(const Item& i) {
    return {i.Id,    i.Rights, i.Flag,  i.Letter, i.Signed, i.Radio, i.LongState, i.State,  i.Name,
            i.Note,  i.Wnd,    i.Short, i.Number, i.Big,    i.Small, i.Time,      i.Date,   i.Price,
            i.Amount, i.Shown, i.Volume, i.DtDate, i.DtTime, i.Seven, i.Eight,     i.Unbound};
}

struct SkipCase {
    const char* name;
    std::vector<int> bits;
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class PlainEntrySkipTest : public OptionWireTest, public ::testing::WithParamInterface<SkipCase> {};

// A change carrying some fields, read over an item that holds a full
// object: passing the plain entries over reads what asking every entry
// reads, consumes the same bytes and leaves the cursor past the list. Bits
// past the list are never read by either.
TEST_P(PlainEntrySkipTest, ReadsAsAskingEveryEntry) {
    d.id = 3003;
    d.flag.checked = true;
    d.letter = 'Q';
    d.name.text = "Сбербанк";
    d.note.lines = {"x"};
    d.number.text = "-7";
    d.big.text = "123";
    d.price.text = "5.25";
    d.amount.text = "6.5";
    d.volume.text = "7.5";
    d.count.text = "8";
    d.e3.text = "9";
    StatusLong[1] = 11;
    Outgoing out;
    for (int bit : GetParam().bits) {
        out.mask.SetPos(bit);
        out.mask.Set();
    }
    out.mask.SetPos(0);
    model.list.WriteTo(out.fields);

    // One item at a time: each makes the full object's sub-group.
    auto read = [&](bool askEvery, char& placeholder) {
        auto target = model.NewItem();
        ReadFull(*target, Golden("items_full_object").body);
        PlaceholderByte = 0;
        Incoming in(out.Body());
        in.mask = out.mask;
        in.mask.SetPos(0);
        AskingEveryEntry every(in.fields);
        model.list.ReadFrom(askEvery ? static_cast<ILetterFields&>(every) : in.fields, *target, ofUpdate);
        EXPECT_EQ(in.packet.Left(), 0u);
        EXPECT_EQ(in.mask.Pos(), OptionCount);
        placeholder = PlaceholderByte;
        return target;
    };
    char askedPlaceholder = 0, passedPlaceholder = 0;
    const Expected asked = Holding(*read(true, askedPlaceholder));
    ExpectFields(*read(false, passedPlaceholder), asked);
    EXPECT_EQ(passedPlaceholder, askedPlaceholder);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, PlainEntrySkipTest,
    ::testing::Values(SkipCase{"none", {}}, SkipCase{"placeholder_first", {0}}, SkipCase{"one_plain", {iNumber}},
                      SkipCase{"rights_only", {iRights}}, SkipCase{"last_entry", {iUnbound}},
                      SkipCase{"first_and_last", {iId, iUnbound}},
                      SkipCase{"run", {iName, iNote, iWnd, iShort, iNumber}},
                      SkipCase{"scattered", {iFlag, iState, iBig, iDate, iVolume, iEight}},
                      SkipCase{"every_other", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}},
                      SkipCase{"past_the_list", {iPrice, OptionCount, 100, 127}}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

// The entries that do more than move their field are asked whatever their
// bit: a rights byte whose owner holds no rights fails the letter even when
// only a later field travels.
TEST_F(OptionWireTest, EntriesThatActAreAskedWithTheirBitClear) {
    ReadFull(*item, Golden("items_full_object").body);
    item->OwnerType = 5;
    Outgoing out;
    out.mask.SetPos(iUnbound);
    out.mask.Set();
    out.mask.SetPos(0);
    out.packet.PutLong(0);
    Incoming in(out.Body());
    in.mask = out.mask;
    in.mask.SetPos(0);
    try {
        model.list.ReadFrom(in.fields, *item, ofUpdate);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("Error reading option 4 in object type 250 (", 0), 0u) << e.Message();
    }
    EXPECT_EQ(item->Unbound, 42) << "the read stopped at the rights";
}

// A full object whole, cut short anywhere or with any one byte changed (a
// wrong tag where the byte is one), read as a full object and as an update:
// taking the plain fields straight from the packet reads what asking every
// entry reads, fails where it fails with the same text, and leaves the same
// fields, bytes and cursor behind.
TEST_F(OptionWireTest, PacketReadsAsAskingEveryEntry) {
    const std::vector<std::uint8_t>& whole = Golden("items_full_object").body;
    struct Outcome {
        Expected fields;
        char placeholder = 0;
        std::string error;
        std::size_t left = 0;
        int cursor = 0;
    };
    // The full object's mask as FlagMask makes it, with one of its bits
    // clear (before and after the first entry that reads in its own way),
    // and with a bit set past the list.
    const struct {
        const char* name;
        int bit;
        bool set;
    } masks[] = {{"flag mask", -1, false},
                 {"first bit clear", iId, false},
                 {"later bit clear", iNumber, false},
                 {"a bit past the list", 120, true}};
    const auto* tweak = &masks[0];
    // One item at a time: each makes the full object's sub-group.
    // The body: the whole object cut to `length` bytes, or whole with the
    // byte at `wrong` (a tag, when it is one) changed to another field's tag.
    std::size_t wrong = whole.size();
    auto read = [&](bool askEvery, std::size_t length, int mode) {
        auto target = model.NewItem();
        target->Name = "before";
        target->Radio = 1;
        Outcome outcome;
        PlaceholderByte = 0;
        std::vector<std::uint8_t> body(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        if (wrong < body.size()) body[wrong] = body[wrong] == PacketLong ? PacketChar : PacketLong;
        Incoming in(body);
        model.list.FlagMask(in.mask, ofFull);
        if (tweak->bit >= 0) {
            in.mask.SetPos(tweak->bit);
            tweak->set ? in.mask.Set() : in.mask.Reset();
        }
        in.mask.SetPos(0);
        AskingEveryEntry every(in.fields);
        try {
            model.list.ReadFrom(askEvery ? static_cast<ILetterFields&>(every) : in.fields, *target, mode);
        } catch (const Exception& e) {
            outcome.error = e.Message();
        }
        outcome.fields = Holding(*target);
        outcome.placeholder = PlaceholderByte;
        outcome.left = in.packet.Left();
        outcome.cursor = in.mask.Pos();
        return outcome;
    };
    for (const auto& m : masks) {
        tweak = &m;
        for (int mode : {ofFull, ofUpdate}) {
            const auto compare = [&](std::size_t length) {
                const Outcome asked = read(true, length, mode);
                const Outcome taken = read(false, length, mode);
                EXPECT_TRUE(taken.fields == asked.fields);
                EXPECT_EQ(taken.error, asked.error);
                EXPECT_EQ(taken.placeholder, asked.placeholder);
                EXPECT_EQ(taken.left, asked.left);
                EXPECT_EQ(taken.cursor, asked.cursor);
            };
            for (std::size_t length = 0; length <= whole.size(); ++length) {
                SCOPED_TRACE(::testing::Message() << m.name << ", mode " << mode << ", " << length << " bytes");
                compare(length);
            }
            for (wrong = 0; wrong < whole.size(); ++wrong) {
                SCOPED_TRACE(::testing::Message() << m.name << ", mode " << mode << ", byte " << wrong << " changed");
                compare(whole.size());
            }
            // The whole object reads without error under the masks it was made for.
            if (m.bit < 0 || m.set) {
                EXPECT_TRUE(read(false, whole.size(), mode).error.empty());
            }
        }
    }
}

// A list that grows after its items were read reads the new entries too:
// what the list learnt of its entries at the first read is learnt again.
TEST_F(OptionWireTest, AListThatGrewReadsItsNewEntries) {
    TOpList list;
    list.Emplace<TNoOption>();
    list.Emplace<TIntOption>(&Item::Number, nullptr, All);
    Item target(&list);
    auto read = [&](std::initializer_list<std::int32_t> longs) {
        Outgoing out;
        for (std::int32_t v : longs) out.packet.PutLong(v);
        Incoming in(out.Body());
        list.FlagMask(in.mask, ofFull);
        in.mask.SetPos(0);
        list.ReadFrom(in.fields, target, ofFull);
        EXPECT_EQ(in.packet.Left(), 0u);
        EXPECT_EQ(in.mask.Pos(), list.Count());
    };
    read({5});
    EXPECT_EQ(target.Number, 5);
    list.Emplace<TUINTOption>(&Item::Big, nullptr, All);
    read({6, 7});
    EXPECT_EQ(target.Number, 6);
    EXPECT_EQ(target.Big, 7u);
}

}  // namespace
