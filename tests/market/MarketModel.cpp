#include "tests/market/MarketModel.h"

#include <algorithm>

#include "core/LetterFields.h"
#include "core/Mask.h"
#include "market/MarketClasses.h"

namespace markettest {

namespace {

const std::vector<golden::Frame>& Frames() {
    static const std::vector<golden::Frame> frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    return frames;
}

// The root groups a session makes, by id and window type.
constexpr std::pair<std::uint32_t, int> kRoots[] = {
    {19, wtTrdAccounts}, {3, wtOrgans},     {4, wtFirms},       {5, wtUsers},         {8, wtCurrencies},
    {2, wtMarkets},      {9, wtDepository}, {12, wtInactiveTransit}, {10, wtTransit}, {22, wtValuation},
    {11, wtGroupParams}, {23, wtFavourites},
};

}  // namespace

const golden::Frame& GoldenFrame(const std::string& name) {
    const auto& frames = Frames();
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const golden::Frame& f) { return f.name == name; });
    if (it == frames.end()) throw std::runtime_error("no golden frame " + name);
    return *it;
}

std::vector<std::uint8_t> GoldenBody(const std::string& name) { return GoldenFrame(name).body; }

ObjectFrame::ObjectFrame() { packet_.SetBody(&block_); }

ObjectFrame ObjectFrame::Create(std::uint32_t gid, std::uint32_t objId, std::uint16_t type) {
    ObjectFrame f;
    f.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(1).Char(1).Word(type);
    return f;
}

ObjectFrame ObjectFrame::Change(std::uint32_t gid, std::uint32_t objId, std::initializer_list<int> bits) {
    ObjectFrame f;
    f.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(2).Char(2);
    TMask mask;
    for (int b : bits) {
        mask.SetPos(b);
        mask.Set();
    }
    f.packet_.PutMask(mask);
    return f;
}

ObjectFrame& ObjectFrame::Char(char v) { return packet_.PutChar(v), *this; }
ObjectFrame& ObjectFrame::Word(std::uint16_t v) { return packet_.PutWord(v), *this; }
ObjectFrame& ObjectFrame::Long(std::int32_t v) { return packet_.PutLong(v), *this; }
ObjectFrame& ObjectFrame::Double(double v) { return packet_.PutDouble(v), *this; }
ObjectFrame& ObjectFrame::Text(const std::string& v) { return packet_.PutText(v), *this; }

std::vector<std::uint8_t> ObjectFrame::Body() const {
    return {block_.Body(), block_.Body() + block_.BodyLength()};
}

TItem* ApplyObject(std::span<const std::uint8_t> body) {
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    MaskedPacketFields fields(packet, mask);
    if (packet.GetChar() != 4) throw std::runtime_error("not an item update");
    const auto gid = static_cast<std::uint32_t>(packet.GetLong());
    const auto objId = static_cast<std::uint32_t>(packet.GetLong());
    const std::int32_t version = packet.GetLong();
    const char code = packet.GetChar();
    TItemGroup* group = FindGroup(gid);
    if (!group) throw Exception("Wrong GrpID in ProcInUpdate()");
    switch (code) {
    case 1: {
        const std::uint16_t type = packet.GetWord();
        if (!ReceiveNewItem(type, objId, version, *group, mask, fields)) return nullptr;
        return group->FindById(objId);
    }
    case 2: {
        TItem* item = group->FindById(objId);
        if (!item) throw Exception("Wrong ObjID in ProcInUpdate()");
        packet.GetMask(mask);
        mask.SetPos(0);
        ReceiveChange(*item, version, fields);
        return item;
    }
    case 3: group->DeleteById(objId, true); return nullptr;
    default: throw Exception("Wrong UpdateCode in ProcInUpdate()");
    }
}

void MarketModel::SetUp() {
    UserType = utNone;
    langRus_ = LangRus;
    LangRus = 1;
    RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
    TItemReg::DefineAllOptions();
    for (const auto& [gid, wndType] : kRoots) roots_.push_back(new TItemGroup(gid, wndType, nullptr));
    host.writer = &writer;
}

void MarketModel::TearDown() {
    // Markets first: their trees link to the other groups' items.
    std::stable_partition(roots_.begin(), roots_.end(), [](TItemGroup* g) { return g->GID == 2; });
    for (TItemGroup* group : roots_) delete group;
    roots_.clear();
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    ClearGroupPaths();
    EXPECT_TRUE(GroupMap().empty());
    UserType = utNone;
    LangRus = langRus_;
}

}  // namespace markettest
