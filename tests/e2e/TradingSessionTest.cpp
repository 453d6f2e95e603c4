// The demo's trading sessions over the real connection: the open session of
// an instrument is blue and the staff close it, which closes the instrument
// on the exchange and brings the session back closed; users outside the
// staff are offered it too, and the server refuses them.
#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Instrument.h"
#include "market/Sessions.h"
#include "sim/engine/Scenario.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

class DemoSessions : public E2eTest {
protected:
    void SetUp() override {
        desk.selectAll = true;
        SetUpDemo();
    }
    //! The open session of the demo's share, once its sessions have come.
    TSesn* OpenSession() {
        TSesn* open = nullptr;
        RunUntil([&] {
            auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")));
            TItemGroup* sessions = instrument ? instrument->SessionGroup : nullptr;
            if (!sessions || sessions->GetCount() < 2) return false;
            for (int i = 0; i < sessions->GetCount(); ++i)
                if (auto* s = dynamic_cast<TSesn*>(sessions->Item(i)); s && s->Closed == 0) open = s;
            return open != nullptr;
        });
        return open;
    }

    marketfakes::Desk desk;
};

TEST_F(DemoSessions, TheStaffCloseTheOpenSessionThroughItsInstrument) {
    ASSERT_TRUE(terminal->LogIn("oper", "oper"));
    TSesn* session = OpenSession();
    ASSERT_NE(session, nullptr);
    const std::uint32_t id = session->ObjID;
    EXPECT_EQ(session->RowColor(), 0xFF0000u);
    ASSERT_TRUE(session->ActName(1).has_value());
    session->DoAction(1);
    ASSERT_TRUE(RunUntil([&] {
        auto* s = dynamic_cast<TSesn*>(FindItem(wtSessions, id));
        return s && s->Closed == 1;
    }));
    EXPECT_EQ(FindItem(wtSessions, id)->RowColor(), 0u);
    EXPECT_EQ(static_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")))->StateCode(), 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});
}

TEST_F(DemoSessions, OthersAreOfferedTheClosingAndTheServerJudgesIt) {
    ASSERT_TRUE(terminal->LogIn("trader", "trader"));
    TSesn* session = OpenSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->ActName(1), Str(636));
    auto state = [&] { return static_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")))->StateCode(); };
    const int open = state();
    ASSERT_NE(open, 1);
    const std::size_t frames = RequestFrames();
    session->DoAction(1);
    EXPECT_EQ(RequestFrames(), frames + 1);
    // The refusal of a state change goes to the log.
    ASSERT_TRUE(RunUntil([&] { return Logged("Action 1 has returned with error code 7004"); }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(state(), open);
}

}  // namespace
}  // namespace e2e
