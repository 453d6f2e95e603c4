// Text messages between terminals over the real connection: one user
// composes in the message dialog, the server delivers to the addressee
// alone, who reads it and marks it read; the server's refusals come back
// with their codes.
#include <algorithm>
#include <deque>
#include <functional>

#include "admin/model/MsgDlgModel.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "market/Messages.h"
#include "core/Str.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/SessionState.h"

namespace e2e {
namespace {

// The form as a user fills it: each showing takes the next entry.
class TypedView final : public IMsgDlgView {
public:
    struct Typed {
        std::string nick;
        int kind = 0;
        std::string text;
    };
    void Setup(const TMsgDlgLook& look) override {
        shown.push_back(look);
        nick_ = look.nick;
        kind_ = look.kind;
        text_ = look.text;
    }
    int Exec() override {
        if (script.empty()) return 1;
        const Typed t = script.front();
        script.pop_front();
        if (!t.nick.empty()) nick_ = t.nick;
        kind_ = t.kind;
        text_ = t.text;
        return 1;
    }
    std::string Nick() const override { return nick_; }
    int Kind() const override { return kind_; }
    bool Urgent() const override { return false; }
    bool Critical() const override { return false; }
    bool Certain() const override { return false; }
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    void Focus(const std::string&) override {}

    std::deque<Typed> script;
    std::vector<TMsgDlgLook> shown;

private:
    std::string nick_;
    int kind_ = 0;
    std::string text_;
};

// Posted work runs from the event loop, as the program's does.
class LoopHost final : public IMsgDlgHost {
public:
    void Post(std::function<void()> work) override { QTimer::singleShot(0, &context_, std::move(work)); }
    bool ShowMsgs() const override { return true; }
    bool Depozit() const override { return false; }
    std::string TradingPhones() const override { return std::string(); }
    void SystemRecord(const std::string&) override {}
    void EndProgram() override { ++ended; }
    int ended = 0;

private:
    QObject context_;
};

class Messages : public E2eTest {
protected:
    //! The received messages the terminal holds, but the scenario's welcome.
    std::vector<TRcvdMsg*> Held() {
        std::vector<TRcvdMsg*> out;
        TItemGroup* group = FindGroup(gidMessages);
        for (int i = 0; group && i < group->GetCount(); ++i)
            if (auto* m = dynamic_cast<TRcvdMsg*>(group->Item(i)); m && m->NickName != TRcvdMsg::System)
                out.push_back(m);
        return out;
    }
    //! The nicks of the addressees of the received messages on the server.
    std::vector<std::string> Addressees() {
        return OnServer([](sim::Server& s) {
            std::vector<std::string> nicks;
            for (std::uint32_t id : s.store().FindGroup(6)->members) {
                const sim::Object* o = s.store().Find(id);
                if (!o || o->Type() != 40 || o->Str("NickName") == "system") continue;
                const sim::Object* user = s.store().Find(static_cast<std::uint32_t>(o->Int("RcvdLong")));
                nicks.push_back(user ? user->Str("NickName") : "?");
            }
            std::sort(nicks.begin(), nicks.end());
            return nicks;
        });
    }

    TypedView view;
    LoopHost host;
    TMsgDlgModel model{SessionContext(), view, host};
};

TEST_F(Messages, AUserWritesAndTheAddresseeAloneReadsIt) {
    const std::string text = std::string(150, 'x') + "\r\n" + "Привет, " + std::string(60, 'y');
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    view.script = {{"broker", 0, text}};
    EXPECT_EQ(model.Compose("", 0), 1);
    EXPECT_TRUE(terminal->serverErrors.empty());
    EXPECT_EQ(Addressees(), std::vector<std::string>{"broker"});
    // The writer holds nothing of it.
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});

    terminal.reset();
    terminal = std::make_unique<Terminal>(port);
    ASSERT_TRUE(terminal->LogIn("broker", "br0k"));
    ASSERT_EQ(Held().size(), 1u);
    TRcvdMsg* message = Held()[0];
    EXPECT_EQ(message->NickName, "trader");
    EXPECT_EQ(message->GetText(), text);
    EXPECT_EQ(message->Status, 0);
    const std::uint32_t id = message->ObjID;
    model.Open(id);
    ASSERT_TRUE(RunUntil([&] {
        auto* read = dynamic_cast<TRcvdMsg*>(Find(gidMessages, id));
        return read && read->Status == 1;
    }));
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_TRUE(view.shown[1].showing);
    EXPECT_EQ(view.shown[1].text, text);
    EXPECT_EQ(Differences("broker"), std::vector<std::string>{});
}

// A message to all from the staff reaches every user, the writer's own
// copy arriving read on his terminal.
TEST_F(Messages, TheStaffWriteToAll) {
    testenv::SetUserType(utOperator);
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    view.script = {{"", 2, "Торги приостановлены"}};
    EXPECT_EQ(model.Compose("", 0), 1);
    const std::vector<std::string> all = Addressees();
    EXPECT_NE(std::find(all.begin(), all.end(), "trader"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "oper"), all.end());
    ASSERT_TRUE(RunUntil([&] { return Held().size() == 1; }));
    EXPECT_EQ(Held()[0]->Status, 1);
    EXPECT_EQ(Held()[0]->GetText(), "Торги приостановлены");
}

struct Refused {
    const char* name;
    TypedView::Typed typed;
    int text;  // the Str of the server's code
};

class MessageRefusal : public Messages, public ::testing::WithParamInterface<Refused> {};

TEST_P(MessageRefusal, ComesBackWithTheServersCode) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    view.script = {GetParam().typed};
    model.Compose("", 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(GetParam().text)});
    EXPECT_TRUE(Addressees().empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, MessageRefusal,
                         ::testing::Values(Refused{"UnknownUser", {"nobody", 0, "hi"}, 867},
                                           Refused{"UnknownFirm", {"NOFIRM", 1, "hi"}, 869},
                                           Refused{"TraderToAll", {"", 2, "hi"}, 905}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
