// The message dialog as the program shows it: the send-message command and
// button open it for a new message (once the first load is over when the
// user waits for it, as for the document commands), and its form shows what
// the model asks for, every text as plain text.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "admin/AdminFeature.h"
#include "admin/MsgDlg.h"
#include "core/CommandRegistry.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "documents/DocumentsFeature.h"
#include "shell/FeatureHosts.h"
#include "shell/MessageStrip.h"
#include "shell/UserMessages.h"
#include "tests/shell/ShellFixture.h"
#include "ui/QtControls.h"

namespace {

class Recorder final : public IMessageDialogs {
public:
    Recorder() : previous_(InstallPart(&TSessionParts::MessageDialogs, this)) {}
    ~Recorder() override { InstallPart(&TSessionParts::MessageDialogs, previous_); }
    const TMsgDlgBinding& MsgDlg() const override { return binding_; }
    void ShowMsgDlg(const std::string& nick, int type) override { composed.push_back(nick + "/" + std::to_string(type)); }
    void ShowRcvdMsg(std::uint32_t) override {}
    void MessageArrived(std::uint32_t) override {}
    std::vector<std::string> composed;

private:
    TMsgDlgBinding binding_;
    IMessageDialogs* previous_;
};

// The program's features over the main window, their commands handed to it;
// a recorder made after them stands in for the message dialog.
class FeatureCommands : public ShellFixture {
protected:
    void RegisterFeatures() {
        TCommandRegistry features;
        admin_ = RegisterAdministration(features, SessionContext(),
                                        TAdminHost{[] { return false; }, [this] { return main->FirstUpdateGuard(); },
                                                   &borrowed_, &messageHost_});
        documents_ = RegisterDocuments(features, SessionContext(), DocumentsHostOf(*main));
        features.HandOver([this](const std::string& name, TCommandRegistry::Handler handler) {
            main->RegisterCommand(name, std::move(handler));
        });
    }

private:
    TAdminBorrowedDialogs borrowed_;
    TMsgDlgHost messageHost_{options};
    std::unique_ptr<TAdminFeature> admin_;
    std::unique_ptr<TDocumentsFeature> documents_;
};

using MessageCommands = FeatureCommands;
using MessageStripPass = ShellFixture;

TEST_F(MessageCommands, TheMenuAndTheButtonComposeANewMessage) {
    RegisterFeatures();
    Recorder dialogs;
    LogIn(utTrader);
    main->UpdateMenuItems();
    ASSERT_TRUE(A("MISend")->isEnabled());
    A("MISend")->trigger();
    static_cast<QToolButton*>(main->Button("SendBtn"))->click();
    EXPECT_EQ(dialogs.composed, (std::vector<std::string>{"/0", "/0"}));
}

// With "wait for the first full update" on, the commands that open a message
// or the documents say that the load must end first and open nothing; with
// it off, or once the load is over, they open their dialogs.
struct SendGuardCase {
    const char* command;
    const char* opens;  //!< what the command opened, as the fakes record it
};

class FirstLoadGuard : public FeatureCommands, public ::testing::WithParamInterface<SendGuardCase> {};

TEST_P(FirstLoadGuard, WaitsForTheEndOfTheFirstLoadWhenAsked) {
    RegisterFeatures();
    Recorder dialogs;
    LogIn(utTrader);
    auto opened = [&] {
        std::vector<std::string> all = dialogs.composed;
        for (const std::string& call : engine.calls) all.push_back(call);
        return all;
    };
    engine.calls.clear();
    engine.session.firstUpdatePending = true;
    options.WaitFirstUpd = true;
    ASSERT_TRUE(main->Commands().Run(GetParam().command));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown.back().text, Str(788));
    EXPECT_TRUE(opened().empty());

    options.WaitFirstUpd = false;
    main->Commands().Run(GetParam().command);
    options.WaitFirstUpd = true;
    engine.session.firstUpdatePending = false;
    main->Commands().Run(GetParam().command);
    EXPECT_EQ(opened(), (std::vector<std::string>{GetParam().opens, GetParam().opens}));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Commands, FirstLoadGuard,
                         ::testing::Values(SendGuardCase{"MISend", "/0"}, SendGuardCase{"SendBtn", "/0"},
                                           SendGuardCase{"N16", "server files"},
                                           SendGuardCase{"SpeedButtonGetDocsFromServer", "server files"},
                                           SendGuardCase{"N17", "local documents"},
                                           SendGuardCase{"SpeedButtonViewDocsLocal", "local documents"}),
                         [](const auto& info) { return std::string(info.param.command); });

// The 100-ms pass reads every message's text only when the messages changed:
// a day's thousands of messages cost nothing while nothing happens.
TEST_F(MessageStripPass, TheStripCollectsAgainOnlyWhenTheMessagesChanged) {
    engine.messages = {{1, true, false, "first"}};
    main->GetMessageTimer();
    ASSERT_EQ(main->MessageLabel()->Lists().Shown().size(), 1u);
    engine.messages = {{1, true, false, "first"}, {2, true, true, "urgent"}};
    main->GetMessageTimer();
    EXPECT_EQ(main->MessageLabel()->Lists().Shown()[0].text, "first");
    ++engine.messagesVersion;
    main->GetMessageTimer();
    EXPECT_TRUE(main->MessageLabel()->Lists().ShowsCritical());
    EXPECT_EQ(main->MessageLabel()->Lists().Shown()[0].text, "urgent");
    // Logout: the messages gone, and so is the strip's copy of them.
    engine.messages.clear();
    ++engine.messagesVersion;
    main->GetMessageTimer();
    EXPECT_TRUE(main->MessageLabel()->Lists().Empty());
}

// The messages window is docked above the strip, an eighth of the client
// area high (the menu bar outside it) and 90 pixels more, less the 34 by
// which it stands clear of the strip.
TEST_F(MessageStripPass, TheMessagesWindowIsDockedAboveTheStrip) {
    main->resize(1200, 1600);
    main->OpenChild(wtMessages);
    ASSERT_EQ(main->SubWindows().size(), 1u);
    QMdiSubWindow* frame = main->SubWindows().front();
    frame->setGeometry(300, 10, 200, 150);
    main->GetMessageTimer();
    const int client = main->height() - main->menuBar()->height();
    ASSERT_GT(client / 8, 100) << "a window tall enough for the eighth to count";
    EXPECT_EQ(frame->x(), 0);
    EXPECT_EQ(frame->width(), main->MdiArea()->viewport()->width() - 5);
    EXPECT_EQ(frame->height(), client / 8 + 90 - 34);
    const QWidget* strip = main->findChild<QWidget*>("MessagePanel");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(frame->mapTo(main.get(), QPoint(0, 0)).y() + frame->height() + 34, strip->mapTo(main.get(), QPoint(0, 0)).y());
}

TEST_F(MessageStripPass, TheMessagesVersionMovesWhenAMessageComesChangesOrGoesAndAtLogout) {
    TUserMessages messages;
    const uint64_t none = messages.Version();
    EXPECT_EQ(messages.Version(), none);
    auto group = std::make_unique<TItemGroup>(gidMessages, wtMessages, nullptr);
    const uint64_t empty = messages.Version();
    EXPECT_NE(empty, none);
    EXPECT_EQ(messages.Version(), empty);
    auto* message = new ShellItem<wtMessages>(1, group.get(), "m");
    ASSERT_EQ(group->Add(message), 0);
    const uint64_t came = messages.Version();
    EXPECT_NE(came, empty);
    EXPECT_EQ(messages.Version(), came);
    // A change read from the server (marked read, say) counts on the group.
    group->NoteChange();
    const uint64_t changed = messages.Version();
    EXPECT_NE(changed, came);
    group->DeleteById(1, true);
    const uint64_t gone = messages.Version();
    EXPECT_NE(gone, changed);
    group.reset();
    EXPECT_NE(messages.Version(), gone);
}

class NoHost final : public IMsgDlgHost {
public:
    void Post(std::function<void()>) override {}
    bool ShowMsgs() const override { return true; }
    bool Depozit() const override { return false; }
    std::string TradingPhones() const override { return {}; }
    void SystemRecord(const std::string&) override {}
    void EndProgram() override {}
};

// A shown message: read-only, markup as typed, the reply offered, nothing
// to cancel; composing: the staff's marks, "To All" hiding the addressee
// whose room stays.
TEST(MsgForm, ShowsAMessageAsPlainTextAndComposes) {
    LangRus = 0;
    NoHost host;
    TMsgDlg dlg(SessionContext(), host);
    TMsgDlgLook look;
    look.showing = true;
    look.nick = "trader2";
    look.nickReadOnly = true;
    look.allOffered = true;
    look.kind = 1;
    look.text = "<b>bold</b>\r\n<a href='http://x'>link</a>";
    look.red = true;
    look.time = "10:30:05";
    look.replyVisible = true;
    dlg.Setup(look);
    TMsgForm& f = dlg.Form();
    f.show();
    EXPECT_EQ(f.Text->toPlainText(), "<b>bold</b>\n<a href='http://x'>link</a>");
    EXPECT_EQ(dlg.Text(), look.text);
    EXPECT_TRUE(f.Text->isReadOnly());
    EXPECT_EQ(f.Text->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    EXPECT_TRUE(f.NickName->isReadOnly());
    EXPECT_EQ(f.L_NickName->text(), "From:");
    EXPECT_EQ(f.L_NickName->textFormat(), Qt::PlainText);
    EXPECT_FALSE(f.Type->isEnabled());
    EXPECT_EQ(f.Type->ItemIndex(), 1);
    EXPECT_TRUE(f.btnReply->isVisible());
    EXPECT_FALSE(f.Button2->isVisible());
    EXPECT_FALSE(f.Certain->isVisible());
    EXPECT_TRUE(f.Time->isVisible());
    EXPECT_EQ(f.Time->text(), "10:30:05");

    look = TMsgDlgLook();
    look.allOffered = true;
    look.staffMarks = true;
    dlg.Setup(look);
    EXPECT_EQ(f.L_NickName->text(), "To:");
    EXPECT_FALSE(f.NickName->isReadOnly());
    EXPECT_FALSE(f.Text->isReadOnly());
    EXPECT_EQ(f.Type->Items(), (QStringList{"To User", "To Firm", "To All"}));
    EXPECT_TRUE(f.Modal->isVisible());
    EXPECT_TRUE(f.Critical->isVisible());
    EXPECT_TRUE(f.Button2->isVisible());
    EXPECT_FALSE(f.btnReply->isVisible());
    const QRect text = f.Text->geometry();
    f.Type->SetItemIndex(2);
    EXPECT_FALSE(f.NickName->isVisible());
    EXPECT_EQ(f.Text->geometry(), text);
    f.Type->SetItemIndex(0);
    EXPECT_TRUE(f.NickName->isVisible());
    // A trader writes to a user or a firm, without the staff's marks.
    look.allOffered = false;
    look.staffMarks = false;
    dlg.Setup(look);
    EXPECT_EQ(f.Type->Count(), 2);
    EXPECT_FALSE(f.Modal->isVisible());
    EXPECT_FALSE(f.Critical->isVisible());
    LangRus = 1;
}

// A shown message leaves the "Critical" box where the last composing put
// it, ticked as the message came.
TEST(MsgForm, AShownMessageLeavesCriticalWhereComposingPutIt) {
    LangRus = 0;
    NoHost host;
    TMsgDlg dlg(SessionContext(), host);
    TMsgForm& f = dlg.Form();
    f.show();
    for (const bool staff : {true, false}) {
        TMsgDlgLook compose;
        compose.allOffered = staff;
        compose.staffMarks = staff;
        dlg.Setup(compose);
        TMsgDlgLook look;
        look.showing = true;
        look.nick = "oper";
        look.nickReadOnly = true;
        look.allOffered = true;
        look.text = "Halt";
        look.red = true;
        look.time = "10:30:05";
        dlg.Setup(look);
        EXPECT_EQ(f.Critical->isVisible(), staff) << staff;
        EXPECT_TRUE(f.Critical->isChecked()) << staff;
        look.red = false;
        dlg.Setup(look);
        EXPECT_EQ(f.Critical->isVisible(), staff) << staff;
        EXPECT_FALSE(f.Critical->isChecked()) << staff;
    }
    LangRus = 1;
}

// The addressee goes as typed, blanks and all.
TEST(MsgForm, TheAddresseeIsTakenAsTyped) {
    NoHost host;
    TMsgDlg dlg(SessionContext(), host);
    dlg.Setup(TMsgDlgLook());
    for (const char* typed : {" bob ", "   ", "bob"}) {
        dlg.Form().NickName->setText(typed);
        EXPECT_EQ(dlg.Nick(), typed);
    }
}

}  // namespace
