// The field catalogue: the types it covers, the length of their lists, the
// places of fields other code relies on, the flags in effect, the loader's
// refusals, and its agreement with the golden frames where they carry
// objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "sim/engine/Catalogue.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

// Hands out a reference and not a copy, because the tests keep pointers and references to the
// types found in it beyond the statement that looked them up.
const sim::Catalogue& Cat() { return sim::Catalogue::Builtin(); }

// One expected row. The code is the key given to Find, while a window type may be shared: all the
// user types have 9. The field count includes the two leading placeholders, so TCurr's 6 stands
// for those two plus Name, FullNameRus, FullNameEng and UstKurs.
struct Shape {
    int code;
    const char* cls;
    int wnd;
    std::size_t fields;
};

class Types : public ::testing::TestWithParam<Shape> {};

TEST_P(Types, HaveTheirClassWindowTypeAndListLength) {
    const Shape& s = GetParam();
    const sim::TypeDef* t = Cat().Find(s.code);
    // An assertion and not an expectation, since the lines below go through the pointer, which is
    // null for a code that is not catalogued.
    ASSERT_NE(t, nullptr) << s.cls;
    EXPECT_EQ(t->cls, s.cls);
    EXPECT_EQ(t->wnd, s.wnd);
    EXPECT_EQ(t->fields.size(), s.fields);
    // The placeholders take bits 0 and 1, so a type's first real field sits at bit 2. Losing one
    // would move every later field by a bit and make change masks name the wrong fields.
    EXPECT_TRUE(t->fields[0].IsPlaceholder() && t->fields[1].IsPlaceholder());
}

// The class name becomes the test's name, so it has to be unique in this table and hold only
// letters, digits and underscores, as the test library demands.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Types,
    ::testing::Values(Shape{17, "TMarket", 1, 14}, Shape{15, "TSector", 2, 78}, Shape{46, "TGroup", 3, 14},
                      Shape{50, "TCurr", 5, 6}, Shape{70, "TDepoMsg", 20, 18}, Shape{48, "TCurInstr", 4, 127},
                      Shape{5, "TRootUser", 9, 23}, Shape{6, "TOperUser", 9, 24}, Shape{7, "TTradUser", 9, 25},
                      Shape{9, "TConfUser", 9, 25}, Shape{10, "TAdminUser", 9, 23}, Shape{87, "TItradUser", 9, 25},
                      Shape{88, "TBrokUser", 9, 26}, Shape{34, "TFirm", 10, 9}, Shape{44, "TOrgan", 11, 15},
                      Shape{21, "TCashAcc", 6, 18}, Shape{23, "TTrdAcc", 7, 24}, Shape{25, "TPosAcc", 8, 31},
                      Shape{120, "TPosAccOperation", 35, 8}, Shape{53, "TLimOrder", 15, 37},
                      Shape{54, "TTrdOrder", 15, 27}, Shape{97, "TBLimOrder", 30, 44}, Shape{59, "TDelLimOrder", 16, 40},
                      Shape{60, "TDelTrdOrder", 16, 30}, Shape{77, "TRepoOrder", 15, 36}, Shape{55, "TDirOrder", 15, 34}, Shape{61, "TDelDirOrder", 16, 37},
                      Shape{78, "TDelRepoOrder", 16, 39}, Shape{31, "TQuot", 13, 7}, Shape{27, "TDeal", 14, 36},
                      Shape{41, "TDirDeal", 14, 45}, Shape{79, "TRepoDeal", 14, 53}, Shape{80, "TRepoInfo", 22, 52},
                      Shape{39, "TSentMsg", 17, 16}, Shape{40, "TRcvdMsg", 17, 18}, Shape{91, "TSchedule", 27, 4},
                      Shape{82, "TTransit", 23, 30}, Shape{89, "TDelTransit", 26, 33}, Shape{110, "TRepoKP", 34, 13},
                      Shape{36, "TRight", 12, 5}, Shape{67, "TTrdSesn", 19, 23}, Shape{68, "TAucSesn", 19, 14}),
    [](const auto& info) { return std::string(info.param.cls); });

// The bit is both the index into the type's field list and the number of the field in a mask. One
// bit may cover several wire values, so moving a field changes the protocol even when its name and
// flags stay.
struct Place {
    int code;
    int bit;
    const char* name;
    int flags;      // in effect
    int wireParts;  // wire fields under the bit
};

class Places : public ::testing::TestWithParam<Place> {};

TEST_P(Places, FieldSitsAtItsBitWithItsFlags) {
    const Place& p = GetParam();
    const sim::TypeDef& t = *Cat().Find(p.code);
    // Bits count from zero: with the 37 fields of type 53 the last good bit is 36. The assertion
    // stops the test before the list is indexed past its end.
    ASSERT_LT(static_cast<std::size_t>(p.bit), t.fields.size());
    const sim::FieldDef& f = t.fields[p.bit];
    EXPECT_EQ(f.name, p.name);
    EXPECT_EQ(f.flags, p.flags);
    EXPECT_EQ(f.layout.size(), static_cast<std::size_t>(p.wireParts));
}

// The sector and the instrument end in the same run of parameters at different offsets.
// ContrCurrId is at 32 in type 15 and at 81 in type 48, and 46 fields from there give the lengths
// 78 and 127 checked above. Test names join the code and the field name, because names such as
// State and ContrCurrId occur in more than one type.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Places,
    ::testing::Values(
        Place{53, 9, "RestQuantity", 15, 1},    // the bit an order's change always forces
        Place{53, 4, "Text", 3, 1},             // a text keeps its flags without an edit
        Place{53, 10, "State", 14, 1},          // status slots keep theirs too
        Place{53, 22, "_22", 0, 1},             // the placeholder after the exchange-order fields
        Place{48, 13, "Spare1", 10, 1},         // unbound: only full objects and updates
        Place{48, 19, "LastDeal", 31, 2},       // price and quantity under one bit
        Place{48, 46, "NoAccrualFrom", 15, 2},  // date and time under one bit
        Place{48, 72, "Flags", 31, 8},          // eight one-byte flags under one bit
        Place{48, 81, "ContrCurrId", 31, 1},    // the trading parameters start at 81
        Place{48, 93, "OrderKinds", 31, 7}, Place{48, 126, "Participants30", 10, 1},
        Place{15, 32, "ContrCurrId", 31, 1},    // a sector's parameters follow its 32 own
        Place{15, 7, "SectorCommand", 14, 1}, Place{17, 10, "MarketCommand", 14, 1},
        Place{46, 12, "ServerByte", 10, 1},     // the server byte comes before the settlement days
        Place{7, 7, "UserState", 10, 1}, Place{7, 23, "FirmId", 3, 1}, Place{9, 23, "OrganId", 3, 1},
        Place{27, 23, "Razdel", 3, 1}, Place{41, 2, "TrdAccId", 3, 1}, Place{79, 21, "Amount", 2, 1},
        Place{80, 51, "DaysInRepo", 10, 1}, Place{44, 12, "SearchName", 5, 1}, Place{40, 16, "Status", 14, 1},
        Place{23, 2, "PosAccGroup", 2, 1}, Place{70, 9, "Status", 14, 1}, Place{91, 3, "Holiday", 14, 1},
        Place{82, 10, "State", 6, 1}, Place{82, 29, "ExpDate", 3, 1}, Place{110, 11, "State", 15, 1},
        Place{110, 4, "Date", 10, 1}),
    [](const auto& info) { return "t" + std::to_string(info.param.code) + "_" + info.param.name; });

// FlagMask gathers the bits of the fields that carry the given flag. For the full set, the order's
// 37 places lose the two leading placeholders and the one at bit 22, leaving 34; the instrument's
// 127 lose only the leading two, leaving 125.
TEST(Catalogue, CreateAndFullSetsOfALimitOrder) {
    const sim::TypeDef& t = *Cat().Find(53);
    EXPECT_EQ(t.FlagMask(sim::kInCreate).Bits().size(), 22u);
    EXPECT_EQ(t.FlagMask(sim::kInFull).Bits().size(), 34u);
    EXPECT_EQ(Cat().Find(48)->FlagMask(sim::kInFull).Bits().size(), 125u);
}

TEST(Catalogue, SubGroupLinksNameTheirWindowTypes) {
    const sim::TypeDef& t = *Cat().Find(48);
    // In the order of bits 2 to 7: deals, orders, quotes, inactive orders, direct quotes,
    // sessions. The numbers are window types as in the table of shapes, so 14 is the one TDeal has
    // and 15 the one TLimOrder has.
    const int expected[] = {14, 15, 13, 16, 21, 19};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.fields[2 + i].subWnd, expected[i]);
}

// The name ends up in the test's name; the text is handed to the loader as it stands.
struct BadCatalogue {
    const char* name;
    const char* json;
};

class Refuses : public ::testing::TestWithParam<BadCatalogue> {};

// The loader must throw a std::runtime_error or a type derived from it. A parser's exception of
// another family, let through for the row that is not JSON, would fail here.
TEST_P(Refuses, ABrokenDataFile) { EXPECT_THROW(sim::Catalogue::FromJson(GetParam().json), std::runtime_error); }

// Apart from the first two rows, each text is well formed and breaks one rule, so a row fails if
// its own check is dropped. In the last row every "@p" brings in two placeholders; these have no
// names, so the list grows past the limit without meeting the duplicate-name check first.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Refuses,
    ::testing::Values(
        BadCatalogue{"not_json", "{"}, BadCatalogue{"no_types", "{}"},
        BadCatalogue{"no_placeholders", R"({"types":[{"code":1,"class":"A","wnd":1,"fields":[{"n":"x","d":"TIntOption"}]}]})"},
        BadCatalogue{"unknown_descriptor",
                     R"({"types":[{"code":1,"class":"A","wnd":1,"fields":[{"d":"TNoOption"},{"d":"TNoOption"},{"n":"x","d":"TFooOption"}]}]})"},
        BadCatalogue{"duplicate_code", R"({"types":[{"code":1,"class":"A","wnd":1,"fields":[{"d":"TNoOption"},{"d":"TNoOption"}]},
                                                   {"code":1,"class":"B","wnd":1,"fields":[{"d":"TNoOption"},{"d":"TNoOption"}]}]})"},
        BadCatalogue{"code_out_of_range", R"({"types":[{"code":256,"class":"A","wnd":1,"fields":[{"d":"TNoOption"},{"d":"TNoOption"}]}]})"},
        BadCatalogue{"duplicate_field",
                     R"({"types":[{"code":1,"class":"A","wnd":1,"fields":[{"d":"TNoOption"},{"d":"TNoOption"},{"n":"x","d":"TIntOption"},{"n":"x","d":"TIntOption"}]}]})"},
        BadCatalogue{"link_without_window",
                     R"({"types":[{"code":1,"class":"A","wnd":1,"fields":[{"d":"TNoOption"},{"d":"TNoOption"},{"n":"g","d":"TGIDOption"}]}]})"},
        BadCatalogue{"unknown_shared_list", R"({"types":[{"code":1,"class":"A","wnd":1,"fields":["@nothing"]}]})"},
        BadCatalogue{"too_many_fields", R"({"lists":{"p":[{"d":"TNoOption"},{"d":"TNoOption"}]},
            "types":[{"code":1,"class":"A","wnd":1,"fields":["@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p","@p"]}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry can take a shared list and amend fields of it by name. Here "a" comes with flags 15 and
// is set to 3, so the answer 3 shows that the type's own change wins over the shared definition.
TEST(Catalogue, SharedListsTakeChanges) {
    const auto c = sim::Catalogue::FromJson(R"({"lists":{"base":[{"d":"TNoOption"},{"d":"TNoOption"},{"n":"a","d":"TIntOption","f":15,"b":false}]},
        "types":[{"code":3,"class":"A","wnd":1,"fields":[{"use":"base","set":{"a":{"f":3,"b":true}}}]}]})");
    // Index 2, because the shared list brings its two placeholders along ahead of "a".
    EXPECT_EQ(c.Find(3)->fields[2].flags, 3);
}

// Writing an object's fields gives the same bytes as writing them one by
// one, whatever the texts hold, and refuses a field past the body limit
// the same way, with the fields before it written.
TEST(Catalogue, WritesAnObjectAsTheWriterWritesItsFieldsOneByOne) {
    // Type 50 is short yet mixes both kinds of storage: three texts, then a real number. Their
    // order in the catalogue is the order on the wire, so the field-by-field writer below must
    // follow it.
    const sim::TypeDef& t = *Cat().Find(50);
    // The rows cover an empty text, the longest text accepted (250), zero bytes inside a text and
    // characters outside ASCII. The strings with a zero byte are built with an explicit length, as
    // the literal alone would end at that byte.
    const std::string texts[][3] = {
        {"KZT", "", std::string(250, 'a')},
        {std::string("a\0b", 3), "Тенге", "x"},
        {"€", std::string(250, 'z'), std::string("\0", 1)},
    };
    for (const auto& row : texts) {
        sim::Values v = sim::Catalogue::Blank(t);
        v.SetStr(t, t.Find("Name"), row[0]);
        v.SetStr(t, t.Find("FullNameRus"), row[1]);
        v.SetStr(t, t.Find("FullNameEng"), row[2]);
        v.SetReal(t, t.Find("UstKurs"), -2.5);
        sim::Writer byField;
        byField.Text(row[0]).Text(row[1]).Text(row[2]).Double(-2.5);
        sim::Writer whole;
        // The mask picks the fields to write. Placeholders must add no bytes, or the body would
        // differ from the one built by hand, which has just the four values.
        sim::Catalogue::Write(whole, t, v, t.full);
        EXPECT_EQ(whole.Body(), byField.Body()) << row[0];
    }

    sim::Values v = sim::Catalogue::Blank(t);
    v.SetStr(t, t.Find("Name"), "KZT");
    v.SetStr(t, t.Find("FullNameRus"), std::string(100, 'r'));
    // Room for the three texts (7 + 102 + 2 bytes) but not for the rate.
    const std::string filler(sim::kMaxBodyToClient - 115, 'f');
    sim::Writer whole;
    whole.Raw(filler);
    // The texts go in and the rate is the field that throws. What was written before it stays in
    // the writer, so a caller that catches the error must not take the body for a complete object.
    EXPECT_THROW(sim::Catalogue::Write(whole, t, v, t.full), sim::WireError);
    const std::string expected = sim::Writer().Raw(filler).Text("KZT").Text(std::string(100, 'r')).Text("").Body();
    EXPECT_EQ(whole.Size(), expected.size());
    // Compared as a plain condition, so that a mismatch does not print two bodies close to the
    // size limit; the size check before it gives the useful numbers.
    EXPECT_TRUE(whole.Body() == expected);
    // One character more than the 250 the rows above write without trouble. Name is the first
    // field, so the size of 0 below also shows that a refused text leaves no part of itself
    // behind.
    v.SetStr(t, t.Find("Name"), std::string(251, 'n'));
    sim::Writer tooLong;
    EXPECT_THROW(sim::Catalogue::Write(tooLong, t, v, t.full), sim::WireError);
    EXPECT_EQ(tooLong.Size(), 0u);
}

// ---- Agreement with the golden frames ----

golden::OpKind KindOf(sim::Prim p) {
    switch (p) {
        case sim::Prim::Char:
            return golden::OpKind::Char;
        case sim::Prim::Word:
            return golden::OpKind::Word;
        case sim::Prim::Long:
            return golden::OpKind::Long;
        case sim::Prim::Double:
            return golden::OpKind::Double;
        case sim::Prim::Text:
            return golden::OpKind::Text;
    }
    // Reached only by a value outside the five cases. None of them answers Tag, so such a part
    // cannot pass for a character, word, long, double or text operation.
    return golden::OpKind::Tag;
}

//! Whether an operation holds the value the catalogue read into one wire
//! part of a field; answers the difference, or nothing.
std::string SameValue(const golden::Op& op, sim::Prim p, const sim::Values& v, int slot) {
    // The slot indexes one of two arrays: texts for a text, nums for anything else. For a text
    // nums is left alone, since the slot number is not an index into it.
    const std::uint64_t n = p == sim::Prim::Text ? 0 : v.nums[slot];
    bool same = false;
    switch (p) {
        case sim::Prim::Char:
            // The frame's number is cut to the width of the wire value before comparing, so a
            // golden -1 becomes 255 and equals a stored 255. The word case does the same with 16
            // bits.
            same = static_cast<std::uint8_t>(op.number) == n;
            break;
        case sim::Prim::Word:
            same = static_cast<std::uint16_t>(op.number) == n;
            break;
        case sim::Prim::Long:
            // Both sides are brought to signed 32 bits. A stored 4294967295 thus equals a golden
            // -1, and the upper half of the 64-bit slot has no say.
            same = static_cast<std::int32_t>(op.number) == static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
            break;
        case sim::Prim::Double: {
            std::uint64_t bits = 0;
            // The slot keeps a double as its bit pattern, so the comparison is exact: there is no
            // tolerance, 0.0 differs from -0.0, and a NaN equals itself when the bits agree.
            std::memcpy(&bits, &op.real, sizeof bits);
            same = bits == n;
            break;
        }
        case sim::Prim::Text:
            same = op.text == v.texts[slot];
            break;
    }
    return same ? "" : "value differs";
}

//! An item-update letter decoded through the catalogue.
struct Decoded {
    int code = 0;  // update code: 1 full object, 2 change
    int type = 0;  // object type of a full object
    // Points into the built-in catalogue, not into this struct, so it survives copying and
    // returning. It stays null when decoding fails before a type is found.
    const sim::TypeDef* def = nullptr;
    sim::Mask mask;
    sim::Values values;
    // Lets a caller cut off the head, and the mask of a change, and compare only the bytes of the
    // fields.
    std::size_t fieldsAt = 0;  // body offset of the first field
    // To be checked before the other members are used: decoding stops at the first difference, so
    // a set fault can come with a null def or with values only partly read.
    std::string fault;         // empty when the frame agrees with the catalogue
};

//! Reads an item-update letter (head, then the object's fields) through the
//! catalogue, as the server's own reader would, and compares every field's
//! wire kind and value with the frame's operations. A change carries no
//! type, so `changeType` names it.
Decoded DecodeObject(const golden::Frame& f, int changeType) {
    Decoded d;
    const std::string body(f.body.begin(), f.body.end());
    try {
        sim::Reader r(body);
        if (r.Char() != 4) throw sim::WireError("not an item update");
        // The three numbers are not compared, but they must be consumed for the reader to reach
        // the update code.
        r.Long();  // group
        r.Long();  // object id
        r.Long();  // version
        d.code = r.Char();
        if (d.code == 1) {
            d.type = r.Word();
        } else if (d.code == 2) {
            d.type = changeType;
        } else {
            // Thrown and caught within this function, so a bad head, an unknown type and whatever
            // wire error the reader raises all end up as text in the fault.
            throw sim::WireError("update code " + std::to_string(d.code) + " carries no fields");
        }
        d.def = Cat().Find(d.type);
        if (!d.def) throw sim::WireError("type " + std::to_string(d.type) + " is not catalogued");
        // A full object carries no mask: which fields follow is known only from the flags. A field
        // wrongly flagged there shifts everything after it. A change brings its own mask, and
        // reading it here moves the reader on to the fields.
        d.mask = d.code == 1 ? d.def->FlagMask(sim::kInFull) : r.MaskField();
        // Taken after the mask is read and before any field is; at another place the offset would
        // not mark the first field.
        d.fieldsAt = r.Pos();
        d.values = sim::Catalogue::Blank(*d.def);
        sim::Catalogue::Read(r, *d.def, d.values, d.mask);
        // A field missing at the end of the catalogue's list would otherwise go unnoticed, as all
        // the listed ones would still read well.
        if (!r.AtEnd()) throw sim::WireError(std::to_string(r.Left()) + " bytes after the last field");
    } catch (const sim::WireError& e) {
        d.fault = e.what();
        return d;
    }
    // The head takes six operations either way: the type word of a full
    // object, the mask of a change.
    if (d.code == 2 && (f.ops[5].kind != golden::OpKind::Mask || f.ops[5].bits != d.mask.Bits())) {
        d.fault = "the change mask differs";
        return d;
    }
    // Operations 0 to 5 are the head: a character, three longs, the update code, and the type word
    // or mask.
    std::size_t op = 6;
    // Fields and operations advance together, one operation for each wire part and not for each
    // field. The instrument change with State, LastDeal, TotalQty and Flags takes 1 + 2 + 1 + 8 =
    // 12 operations, so the count goes from 6 to 18, which must be the frame's total.
    for (int bit : d.mask.Bits()) {
        const sim::FieldDef& field = d.def->fields[bit];
        for (std::size_t k = 0; k < field.layout.size(); ++k, ++op) {
            const std::string where =
                "field " + std::to_string(bit) + " (" + field.name + ") part " + std::to_string(k);
            // Comes before the comparisons because they index the operations; a frame with too few
            // is reported as a fault instead of being read past its end.
            if (op >= f.ops.size()) {
                d.fault = where + ": no operation left";
                return d;
            }
            if (f.ops[op].kind != KindOf(field.layout[k])) {
                d.fault = where + ": wire kind differs";
                return d;
            }
            // The part number k picks both the kind and the slot, so layout and slots must run in
            // parallel.
            if (auto m = SameValue(f.ops[op], field.layout[k], d.values, field.slots[k]); !m.empty()) {
                d.fault = where + ": " + m;
                return d;
            }
        }
    }
    if (op != f.ops.size()) d.fault = std::to_string(f.ops.size() - op) + " operations beyond the catalogued fields";
    return d;
}

// Every golden full object of a catalogued type, whoever added it, reads
// through the catalogue to exactly its operations.
TEST(Catalogue, ReadsEveryGoldenFullObjectOfACataloguedType) {
    const auto frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    int objects = 0;
    for (const auto& f : frames) {
        const auto& ops = f.ops;
        // The size test has to come first, as it guards the indexes after it. Seven means the six
        // operations of the head and at least one field. Changes are passed over because they do
        // not name their type, and so are types the catalogue lacks.
        if (ops.size() < 7 || ops[0].kind != golden::OpKind::Char || ops[0].number != 4 || ops[4].number != 1 ||
            ops[5].kind != golden::OpKind::Word || !Cat().Find(static_cast<int>(ops[5].number)))
            continue;
        ++objects;
        // The 0 is never used: only full objects get this far, and they carry their own type.
        EXPECT_EQ(DecodeObject(f, 0).fault, "") << f.name;
    }
    // Keeps the test from passing on nothing, should the frames be missing or the filter match
    // none. The table below alone names eight full objects, so 5 is a lower bound and not an exact
    // count.
    EXPECT_GE(objects, 5);
}

// For a change the type is an input, as the frame does not tell it; for a full object it is the
// value expected from the frame.
struct GoldenObject {
    const char* frame;
    int type;
    const char* fields;  // the catalogue's names and the values read, as the transcript shows them
};

// The test library finds this by the argument's namespace and prints the frame's name for a
// parameter; without it the struct would be shown as raw bytes.
void PrintTo(const GoldenObject& g, std::ostream* os) { *os << g.frame; }

class GoldenObjects : public ::testing::TestWithParam<GoldenObject> {};

// The frames of real object types, written from the classes' own field
// lists: the catalogue reads them field by field to the same wire kinds,
// values and names, and writes the same bytes back.
TEST_P(GoldenObjects, ReadThroughTheCatalogueWithTheirNamesAndValues) {
    const GoldenObject& g = GetParam();
    // Held in a local for the whole test, because the iterator found below points into it.
    const auto frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    const auto it =
        std::find_if(frames.begin(), frames.end(), [&](const golden::Frame& f) { return f.name == g.frame; });
    ASSERT_NE(it, frames.end()) << "no golden frame " << g.frame;
    const Decoded d = DecodeObject(*it, g.type);
    // Must stop the test on a fault: def may be null then, and the lines below dereference it.
    ASSERT_EQ(d.fault, "");
    EXPECT_EQ(d.type, g.type);
    // Password fields come out as "(hidden)", so this text says nothing of their values; those are
    // covered by the comparison inside DecodeObject and by the bytes written back below.
    EXPECT_EQ(sim::Catalogue::Describe(*d.def, d.values, d.mask), g.fields);
    sim::Writer w;
    sim::Catalogue::Write(w, *d.def, d.values, d.mask);
    // Write puts out the fields alone, without the head or the mask, hence the comparison with the
    // tail of the body from the first field on.
    EXPECT_EQ(w.Body(), std::string(it->body.begin() + static_cast<std::ptrdiff_t>(d.fieldsAt), it->body.end()));
}

// Most types come as a full object and a change. The change's text lists only the fields in its
// mask, in catalogue order, and a field of several parts shows them in brackets, as
// LastDeal=(100.5,15).
INSTANTIATE_TEST_SUITE_P(
    Catalogue, GoldenObjects,
    ::testing::Values(
        GoldenObject{"object_market_full", 17,
                     "ChildGroup=101 FullNameRus=\"Рынок акций\" FullNameEng=\"Shares market\" Name=\"SHARES\" Stock=1 "
                     "MarketCode=\"A\" AcntCode=\"S\" Kred=0 MarketCommand=0 FuturesChk=0 ServerFlag=1 AvtMM=1"},
        GoldenObject{"object_market_change", 17, "FullNameEng=\"Equities\" Kred=1 MarketCommand=6 ServerFlag=0"},
        GoldenObject{"object_sector_full", 15,
                     "ChildGroup=102 RepoGroup=103 FullNameRus=\"Сектор основных акций\" FullNameEng=\"Main shares "
                     "sector\" Name=\"MAIN\" SectorCommand=0 Blocked=0 ClearingWay=1 SecurityChar=1 Clearing=1 "
                     "Opening=1 AccCode=\"M\" BLimOrderEnabled=1 Depoex=0 OrdWait=30 Nmax=120 Frank=0 NewFrank=1 "
                     "newrules=1 RepoRestrict=365 RandomFrank=45 SpecTChk=0 SwopChk=0 StopStock=1 "
                     "StopStockPers=15 FrankPers=20 AuctPers=10 TimeOut=5 DelaySettl=0 specType=2 "
                     "ContrCurrId=1010 Atom=1 Lot=10 Min=1 PriceZoom=100 PriceCalcWay=3 PriceCalcWay0=1 "
                     "DaysClose=0 DaysCupon=0 Nmin=2 NminPlus=1 Tplus=1 OrderKinds=(1,1,0,1,0,1,1) "
                     "MaxOrderVolume=1000000 HiddenQtyEnabled=1 WaitForBuyConfirm=0 SaveOrderForNextTrade=1 "
                     "CashLimitCheck=1 InstrLimitCheck=1 SelfDealEnabled=0 VisualPrecision=2 PriceStep=0.01 "
                     "CalcPriceDispPerc=15.5 LastDealPriceDispPerc=10.25 OpenPosLimitPerc=25 "
                     "NoLimOpenPosMax=50000 SwiftDiv=1 BuyLim=5.5 SellLim=6.75 CmsnAddFixed=100 "
                     "CmsnAddBrPerc=0.015 SpreadAll=12.5 SpreadOne=25 CrossGroup=1 CrossCurrId=1011 CuponBox=0 "
                     "CuponYear=5 Dohod=0 VolContrExists=1 Veksel=0 MarketGroupI=7 ForcedCloseTime=1056256 "
                     "MarzhEnbd=1 Netting=0 RepoNetting=0 Participants30=42"},
        GoldenObject{"object_sector_change", 15,
                     "SectorCommand=8 Blocked=1 OrderKinds=(1,0,1,1,1,0,0) PriceStep=0.05 ForcedCloseTime=-1 "
                     "Participants30=43"},
        GoldenObject{"object_group_full", 46,
                     "ChildGroup=104 FullNameRus=\"Первый класс ликвидности\" FullNameEng=\"Liquidity class one\" "
                     "Name=\"A1\" SwiftCode=253 MarketGroup=4 ChkObj=1 IndexLess1=0 Category1=1 StopCat1=30 "
                     "ServerByte=129 tplus_sec=2"},
        GoldenObject{"object_group_change", 46, "Name=\"A2\" ServerByte=5 tplus_sec=200"},
        GoldenObject{
            "object_currency_full", 50,
            "Name=\"KZT\" FullNameRus=\"Казахстанский тенге\" FullNameEng=\"Kazakhstan tenge\" UstKurs=1.2345"},
        GoldenObject{"object_currency_change", 50, "FullNameRus=\"Тенге «KZT»\" UstKurs=471.0625"},
        GoldenObject{"object_depo_message_full", 70,
                     "InstrumentId=1005 Number=123456 SentDate=132711182 SentTime=659200 RcvdDate=0 RcvdTime=-1 "
                     "ServerValue=-7 Status=65534 Reference=\"REF-001\" MsgType=3 Comment1=\"Принято\" Comment2=\"\" "
                     "Text1=\"line one\\r\\nline two\" Text2=\"\" Outgoing=1 PairReference=\"PAIR-9\""},
        GoldenObject{"object_depo_message_change", 70,
                     "RcvdDate=132711182 RcvdTime=659456 Status=0 Comment1=\"Исполнено\""},
        GoldenObject{"object_user_full", 88,
                     "RightsGroupId=1041 NickName=\"broker1\" PwdDigestLo=(hidden) PwdDigestHi=(hidden) "
                     "IPAddress=-1062731515 UserState=2 PwdDate=132711169 SSLOnly=1 SertSn=\"A1B2C3\" "
                     "PassStore=(hidden) Reserve2=\"резерв\" PwdActive=1 QualDate=132843038 Dll=1 Speed=1.5 "
                     "ResponseTime=0.25 ChgLim=0 RegTime=591360 RegDate=132645377 Author=\"root\" AccessMask=5 "
                     "FirmId=1030 UserName=\"Иван Брокеров\" Admin=1"},
        GoldenObject{"object_user_change", 88, "IPAddress=0 UserState=0 Dll=0 Admin=0"},
        GoldenObject{"object_instrument_full", 48,
                     "DealGroup=2001 OrderGroup=2002 QuotGroup=2003 InactiveOrderGroup=2004 DirQuotGroup=2005 "
                     "SessionGroup=2006 FullNameRus=\"Облигация Минфина 5 лет\" FullNameEng=\"Treasury bond 5Y\" "
                     "Name=\"MOF5Y\" ExtCode=\"KZ1234567890\" State=3 Spare1=0 OpeningPrice=99.5 CloseDate=132778254 "
                     "OpenDate=132450574 StopDate=0 Spare2=(0,0) LastDeal=(100.25,40) LastDealVolume=4010 "
                     "MinDeal=(99.75,10) MaxDeal=(100.5,5) BestAsk=(100.3,70) BestBid=(100.2,30) DirAsk=100.4 "
                     "DirBid=100.1 TotalQty=200 TotalVol=20050 Spare3=0 AvgPrice=100.25 AvgYield=9.97 "
                     "AverPrice=100.05 Spare4=0 Spare5=0 OrderCount=12 DealCount=7 Spare6=0 Spare7=0 OrderFirms=4 "
                     "DealFirms=3 OpenPosition=0 CuponTax=10 PayCnt=2 LastPayDate=132711182 NextPayDate=132712718 "
                     "NoAccrualFrom=(132712714,983040) AccInt=0.5 Kurs=1 MinMM=0 KorrSwiftCnt=1 KorrSwiftPrc=1 "
                     "Pdays=0 Adays=183 NumSes=1 SesDate=132711182 Spare8=0 Nominal=1000 Spare9=0 Spare10=0 Spare11=0 "
                     "Spare12=0 Percent=15 AuctionMark=0 Spare13=0 MarketPrice=100.1 KredDays=0 DatesText=\"\" koeff0=0 "
                     "frankprice=0 PrevDayLastPrice=100 LastDealDate=132711182 Flags=(0,0,0,2,0,0,0,0) SettlePrice=0 "
                     "FirstMargin=0 LimUp=0 LimDown=0 Spred1=0 Spread1Instr=\"0\" FutAge=0 InstrType=2 ContrCurrId=1010 "
                     "Atom=1 Lot=1 Min=1 PriceZoom=1 PriceCalcWay=1 PriceCalcWay0=0 DaysClose=0 DaysCupon=0 Nmin=0 "
                     "NminPlus=0 Tplus=0 OrderKinds=(1,1,1,0,1,1,0) MaxOrderVolume=0 HiddenQtyEnabled=0 "
                     "WaitForBuyConfirm=0 SaveOrderForNextTrade=0 CashLimitCheck=0 InstrLimitCheck=0 "
                     "SelfDealEnabled=0 VisualPrecision=4 PriceStep=0.01 CalcPriceDispPerc=10 LastDealPriceDispPerc=5 "
                     "OpenPosLimitPerc=0 NoLimOpenPosMax=0 SwiftDiv=0 BuyLim=0 SellLim=0 CmsnAddFixed=0 "
                     "CmsnAddBrPerc=0 SpreadAll=0 SpreadOne=0 CrossGroup=0 CrossCurrId=0 CuponBox=1 CuponYear=0 "
                     "Dohod=1 VolContrExists=0 Veksel=0 MarketGroupI=0 ForcedCloseTime=-1 MarzhEnbd=0 Netting=0 "
                     "RepoNetting=0 Participants30=5"},
        GoldenObject{"object_instrument_change", 48,
                     "State=12 LastDeal=(100.5,15) TotalQty=215 Flags=(1,0,0,2,0,0,0,0)"},
        GoldenObject{"object_transit_full", 82,
                     "Number=501 UserId=1040 FromFirmId=1031 InstrumentId=1005 Direction=1 Price=99.75 Quantity=100 "
                     "Rest=100 State=0 Time=663040 Date=132711182 Volume=9975 AccountId=12 ToFirmId=7 "
                     "RepoInstrumentId=0 RepoQuantity=0 RepoCloseDate=0 OrderNumber=0 SignTime=\"14.03.2025 10:29:58\" "
                     "SignUserNick=\"itrader1\" SignUserName=\"Иван Инвесторов\" SignUserFirm=\"ТОО Брокер\" "
                     "SignHex1=\"A1B2C3D4\" SignHex2=\"E5F60718\" SignHex3=\"293A4B5C\" SignHex4=\"6D7E8F90\" "
                     "SignResult=\"Подпись верна\" ExpDate=132711199"},
        GoldenObject{"object_transit_change", 82, "Rest=40 State=2 OrderNumber=7001"}),
    [](const auto& info) { return std::string(info.param.frame); });

}  // namespace
