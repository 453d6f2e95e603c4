// The field catalogue: the types it covers, the length of their lists, the
// places of fields other code relies on, the flags in effect, the loader's
// refusals, and its agreement with the golden frames where they carry
// objects.
#include <gtest/gtest.h>

#include "sim/core/Catalogue.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace {

const sim::Catalogue& Cat() { return sim::Catalogue::Builtin(); }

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
    ASSERT_NE(t, nullptr) << s.cls;
    EXPECT_EQ(t->cls, s.cls);
    EXPECT_EQ(t->wnd, s.wnd);
    EXPECT_EQ(t->fields.size(), s.fields);
    EXPECT_TRUE(t->fields[0].IsPlaceholder() && t->fields[1].IsPlaceholder());
}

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
                      Shape{82, "TTransit", 23, 30}, Shape{89, "TDelTransit", 26, 33}, Shape{110, "TRepoKP", 34, 13}),
    [](const auto& info) { return std::string(info.param.cls); });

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
    ASSERT_LT(static_cast<std::size_t>(p.bit), t.fields.size());
    const sim::FieldDef& f = t.fields[p.bit];
    EXPECT_EQ(f.name, p.name);
    EXPECT_EQ(f.flags, p.flags);
    EXPECT_EQ(f.layout.size(), static_cast<std::size_t>(p.wireParts));
}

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

TEST(Catalogue, CreateAndFullSetsOfALimitOrder) {
    const sim::TypeDef& t = *Cat().Find(53);
    EXPECT_EQ(t.FlagMask(sim::kInCreate).Bits().size(), 22u);
    EXPECT_EQ(t.FlagMask(sim::kInFull).Bits().size(), 34u);
    EXPECT_EQ(Cat().Find(48)->FlagMask(sim::kInFull).Bits().size(), 125u);
}

TEST(Catalogue, SubGroupLinksNameTheirWindowTypes) {
    const sim::TypeDef& t = *Cat().Find(48);
    const int expected[] = {14, 15, 13, 16, 21, 19};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.fields[2 + i].subWnd, expected[i]);
}

struct BadCatalogue {
    const char* name;
    const char* json;
};

class Refuses : public ::testing::TestWithParam<BadCatalogue> {};

TEST_P(Refuses, ABrokenDataFile) { EXPECT_THROW(sim::Catalogue::FromJson(GetParam().json), std::runtime_error); }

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

TEST(Catalogue, SharedListsTakeChanges) {
    const auto c = sim::Catalogue::FromJson(R"({"lists":{"base":[{"d":"TNoOption"},{"d":"TNoOption"},{"n":"a","d":"TIntOption","f":15,"b":false}]},
        "types":[{"code":3,"class":"A","wnd":1,"fields":[{"use":"base","set":{"a":{"f":3,"b":true}}}]}]})");
    EXPECT_EQ(c.Find(3)->fields[2].flags, 3);
}

// Where a golden vector carries an item update with a full object of a
// catalogued type, the rest of its operations must be that type's
// full-object fields in order, wire kind by wire kind.
TEST(Catalogue, AgreesWithTheGoldenFramesWhereTheyCarryObjects) {
    const auto frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    int headers = 0;
    for (const auto& f : frames) {
        const auto& ops = f.ops;
        if (ops.size() < 6 || ops[0].kind != golden::OpKind::Char || ops[0].number != 4 || ops[4].number != 1 ||
            ops[5].kind != golden::OpKind::Word)
            continue;
        ++headers;
        const sim::TypeDef* t = Cat().Find(static_cast<int>(ops[5].number));
        if (!t || ops.size() == 6) continue;
        std::vector<golden::OpKind> expected;
        for (int b : t->FlagMask(sim::kInFull).Bits())
            for (sim::Prim p : t->fields[b].layout)
                expected.push_back(p == sim::Prim::Char   ? golden::OpKind::Char
                                   : p == sim::Prim::Word ? golden::OpKind::Word
                                   : p == sim::Prim::Long ? golden::OpKind::Long
                                   : p == sim::Prim::Double ? golden::OpKind::Double
                                                            : golden::OpKind::Text);
        std::vector<golden::OpKind> got;
        for (std::size_t i = 6; i < ops.size(); ++i) got.push_back(ops[i].kind);
        EXPECT_EQ(got, expected) << f.name;
    }
    EXPECT_GE(headers, 1) << "the file has an item-update head";
}

}  // namespace
