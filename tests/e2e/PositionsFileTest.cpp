// A positions file loaded over the real connection on the demo market: the
// operator's file is matched with the accounts the terminal received, its
// bad entries are listed, the rows go out one at a time (decreases first),
// the server refuses one, and its store then holds the other new incoming
// positions, a new position among them, while the rows follow the accounts
// the server sends back.
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "documents/model/PositionsFile.h"
#include "documents/model/PositionsModel.h"
#include "market/Accounts.h"
#include "sim/engine/Faults.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

//! The rows follow the position accounts the server sends, as the window's do.
class Watch final : public IPositionWatch {
public:
    explicit Watch(positions::TPositionsModel& model) : model_(model) {
        previous_ = InstallPart(&TSessionParts::PositionWatch, static_cast<IPositionWatch*>(this));
    }
    ~Watch() override { InstallPart(&TSessionParts::PositionWatch, previous_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    void PositionRead(const TPosAcc& position) override { model_.UpdateAccount(position); }

private:
    positions::TPositionsModel& model_;
    IPositionWatch* previous_;
};

class PositionsFile : public E2eTest {
protected:
    void SetUp() override { SetUpDemo(); }

    TTrdAcc* Account(const std::string& code) {
        TItemGroup* accounts = TrdAccGroup();
        if (!accounts) return nullptr;
        for (TItem* item : accounts->Items())
            if (auto* a = dynamic_cast<TTrdAcc*>(item); a && a->AccName == code) return a;
        return nullptr;
    }
    TPosAcc* PositionOf(const std::string& code, const std::string& instrument, bool money = false) {
        TTrdAcc* account = Account(code);
        TItemGroup* group = account ? account->PosAccGroup() : nullptr;
        if (!group) return nullptr;
        for (TItem* item : group->Items())
            if (auto* p = dynamic_cast<TPosAcc*>(item); p && p->Instr == instrument && p->IsMoney() == money) return p;
        return nullptr;
    }
    double OnServerInPos(std::uint32_t id) {
        return OnServer([&](sim::Server& s) { return s.store().Find(id)->Real("InPos"); });
    }

    testenv::TempDir dir{"positions"};
};

TEST_F(PositionsFile, AnOperatorLoadsAFileAndTheServerHoldsTheNewIncomingPositions) {
    ASSERT_TRUE(terminal->LogIn("oper", "oper"));
    ASSERT_TRUE(RunUntil([&] {
        return PositionOf("ALFA-01", "500", true) && PositionOf("ALFA-01", "HSBK") && PositionOf("GAMMA-01", "KZTK") &&
               FindItem(wtInstruments, keys.at("hsbk"));
    }));
    const std::string path = dir.path() + "positions.xml";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n"
                           " <Account><Code>ALFA-01</Code>\n"
                           "  <Instrument><Name>KZT</Name><InPosition>24000000</InPosition></Instrument>\n"
                           "  <Instrument><Name>HSBK</Name><InPosition>6000.50</InPosition></Instrument>\n"
                           " </Account>\n"
                           " <Account><Code>GAMMA-01</Code>\n"
                           "  <Instrument><Name>KZTK</Name><InPosition>50</InPosition></Instrument>\n"
                           "  <Instrument><Name>HSBK</Name><InPosition>75</InPosition></Instrument>\n"
                           "  <Instrument><Name>MUM120_0017</Name><InPosition>1</InPosition></Instrument>\n"
                           "  <Instrument><Name>KZTK</Name><InPosition>1 000</InPosition></Instrument>\n"
                           " </Account>\n"
                           " <Account><Code>NOPE</Code><Instrument><Name>KZT</Name><InPosition>1</InPosition>"
                           "</Instrument></Account>\n"
                           "</Root>\n";

    positions::TPositionsModel model{SessionContext()};
    Watch watch(model);
    const positions::TParsed parsed = positions::ReadFile(path);
    ASSERT_EQ(parsed.state, positions::TFileState::Read);
    std::vector<std::string> listed;
    for (const positions::TStep& step : parsed.steps)
        if (!step.entry)
            listed.push_back(step.message);
        else if (auto line = model.AddEntry(*step.entry))
            listed.push_back(*line);
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "Торговый счет GAMMA-01 не найден, \nлибо не соответствует типу рынка для инструмента "
                          "MUM120_0017",
                          "По торговому счету GAMMA-01 у инструмента KZTK неверное значение входящей 1 000",
                          "Торговый счет NOPE не найден, \nлибо не соответствует типу рынка для инструмента KZT"}));
    ASSERT_EQ(model.RowCount(), 4);
    EXPECT_EQ(model.Row(3).status, 'N');
    ASSERT_EQ(model.CheckSums(), positions::TCheck::Passed);

    // The server refuses the first change of a position.
    const int session = SessionOf("oper");
    OnServer([session](sim::Server& s) { s.FaultsOf(session).refusals.push_back({1403, 1, 11, TPosAcc::Type, 0}); });

    // The load as the window runs it, without its pauses.
    std::map<int, std::optional<std::uint16_t>> outcomes;
    std::vector<int> order;
    positions::TLoadCursor cursor;
    while (const std::optional<int> row = model.NextLoadRow(cursor)) {
        order.push_back(*row);
        bool answered = false;
        const bool sent = model.SendRow(*row, [&, r = *row](std::optional<std::uint16_t> code) {
            outcomes[r] = code;
            answered = true;
        });
        if (sent) {
            ASSERT_TRUE(RunUntil([&] { return answered; }));
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(outcomes, (std::map<int, std::optional<std::uint16_t>>{{0, 1403}, {1, 0}, {2, 0}, {3, 0}}));
    ASSERT_EQ(boxes.shown.size(), 1u);  // the refusal, as the server said it

    // The server holds the new incoming positions, but not the refused one;
    // the rows follow: the refused row still differs, the others are level.
    ASSERT_TRUE(RunUntil([&] { return PositionOf("GAMMA-01", "HSBK") && model.Row(3).status == 'L'; }));
    EXPECT_EQ(OnServerInPos(PositionOf("ALFA-01", "500", true)->ObjID), 25000000.0);
    EXPECT_EQ(OnServerInPos(PositionOf("ALFA-01", "HSBK")->ObjID), 6000.5);
    EXPECT_EQ(OnServerInPos(PositionOf("GAMMA-01", "KZTK")->ObjID), 50.0);
    EXPECT_EQ(OnServerInPos(PositionOf("GAMMA-01", "HSBK")->ObjID), 75.0);
    ASSERT_TRUE(RunUntil([&] { return model.Row(1).status == 'L' && model.Row(2).status == 'L'; }));
    EXPECT_EQ(model.Row(0).status, 'D');

    // A second load sends what still differs: the refused row.
    cursor = {};
    order.clear();
    while (const std::optional<int> row = model.NextLoadRow(cursor)) {
        bool answered = false;
        if (model.SendRow(*row, [&](std::optional<std::uint16_t>) { answered = true; })) {
            order.push_back(*row);
            ASSERT_TRUE(RunUntil([&] { return answered; }));
        }
    }
    EXPECT_EQ(order, std::vector<int>{0});
    ASSERT_TRUE(RunUntil([&] { return model.Row(0).status == 'L'; }));
    EXPECT_EQ(OnServerInPos(PositionOf("ALFA-01", "500", true)->ObjID), 24000000.0);
}

}  // namespace
}  // namespace e2e
