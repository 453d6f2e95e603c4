// The field lists of the classes against the simulator's catalogue, which
// was written from the same lists independently: for every class, entry by
// entry, the descriptor kind, the flags in effect once the controls are
// bound, and the wire fields each entry writes under its one mask bit.
#include <gtest/gtest.h>
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Option.h"
#include "core/Packet.h"
#include "market/MarketClasses.h"
#include "market/Valuation.h"
#include "sim/engine/Catalogue.h"
#include "tests/market/MarketModel.h"

namespace markettest {
namespace {

std::string KindName(const TOption& option) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(option).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? name.get() : typeid(option).name();
}

// The wire fields one entry writes when its mask bit is set.
std::vector<sim::Prim> Layout(TOption& option) {
    TData block(4096);
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    mask.SetPos(0);
    mask.Set();
    mask.SetPos(0);
    MaskedPacketFields fields(packet, mask);
    option.WriteTo(fields);
    TPacket reader;
    reader.SetBody(&block);
    std::vector<sim::Prim> prims;
    while (reader.Left() > 0) {
        const std::uint8_t tag = reader.NextTag();
        switch (tag) {
        case PacketLong: reader.GetLong(); prims.push_back(sim::Prim::Long); break;
        case PacketChar: reader.GetChar(); prims.push_back(sim::Prim::Char); break;
        case PacketWord: reader.GetWord(); prims.push_back(sim::Prim::Word); break;
        case PacketDouble: reader.GetDouble(); prims.push_back(sim::Prim::Double); break;
        default: reader.GetText(); prims.push_back(sim::Prim::Text); break;
        }
    }
    return prims;
}

class CatalogueAgreement : public MarketModel, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(CatalogueAgreement, EveryEntryHasTheKindFlagsAndWireFieldsOfTheCatalogue) {
    const std::uint16_t code = GetParam();
    const sim::TypeDef* def = sim::Catalogue::Builtin().Find(code);
    ASSERT_NE(def, nullptr);
    TItem* proto = TItemReg::Prototype(code);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(static_cast<int>(proto->WndType()), def->wnd);
    TOpList& list = *proto->Options();
    ASSERT_EQ(static_cast<std::size_t>(list.Count()), def->fields.size()) << def->cls;
    for (int i = 0; i < list.Count(); ++i) {
        const sim::FieldDef& f = def->fields[static_cast<std::size_t>(i)];
        TOption& option = list.Option(i);
        SCOPED_TRACE(def->cls + " bit " + std::to_string(i) + " " + f.name);
        if (!f.desc.empty()) {
            EXPECT_EQ(KindName(option), f.desc);
        }
        EXPECT_EQ(option.Flags, f.flags);
        EXPECT_EQ(option.IsGroupLink(), f.IsGroupLink());
        EXPECT_EQ(Layout(option), f.layout);
    }
}

// Every class but the valuation table's rows, which the terminal makes
// itself and which never travel.
std::vector<std::uint16_t> WireCodes() {
    std::vector<std::uint16_t> codes = MarketItemCodes();
    std::erase(codes, TMtable::Type);
    return codes;
}

INSTANTIATE_TEST_SUITE_P(Classes, CatalogueAgreement, ::testing::ValuesIn(WireCodes()),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace markettest
