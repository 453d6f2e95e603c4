// The documents feature as the program starts it: it registers the
// documents', the reports' and the positions' commands, the document
// commands wait for the end of the first full update when the host says so,
// and the feature's report dialogs are the context's provider while it lives.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/CommandRegistry.h"
#include "core/SessionContext.h"
#include "documents/DocumentsFeature.h"
#include "documents/PrintedReportForm.h"
#include "market/ReportDescs.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "net/FileSend.h"
#include "net/Protocol.h"
#include "platform/Clock.h"
#include "tests/support/NullShell.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/TestEnv.h"

namespace {

class DocumentsFeature : public ::testing::Test {
protected:
    struct Documents final : testenv::NullDocumentsEngine {
        void ShowServerFiles() override { calls.push_back("server files"); }
        void ShowLocalDocuments() override { calls.push_back("local documents"); }
        std::vector<std::string> calls;
    };

    TDocumentsHost Host() {
        TDocumentsHost host;
        host.window = &window;
        host.documents = &documents;
        host.firstUpdateGuard = [this] { return waitForFirstUpdate; };
        host.currentSector = [] { return 0u; };
        host.currentFirm = [] { return 0u; };
        host.askFirmAndSector = [this](std::uint32_t& firm, std::uint32_t& sector) {
            documents.calls.push_back("firm " + std::to_string(firm) + " sector " + std::to_string(sector));
            return true;
        };
        host.chooseFileToSend = [this] {
            documents.calls.push_back("choose");
            return chosen;
        };
        host.newFileSend = [this] {
            documents.calls.push_back("new upload");
            return std::unique_ptr<TFileSend>();
        };
        host.queuedBytes = [] { return std::size_t{0}; };
        host.handleException = [this] {
            try {
                throw;
            } catch (const Qov_Exception& e) {
                guarded.push_back(e.Message());
            }
        };
        return host;
    }

    QWidget window;
    Documents documents;
    bool waitForFirstUpdate = false;
    std::string chosen;
    std::vector<std::string> guarded;
    TSessionContext context;
    TCommandRegistry commands;
};

struct DocumentCommand {
    const char* command;
    const char* opens;
};

class DocumentCommands : public DocumentsFeature, public ::testing::WithParamInterface<DocumentCommand> {};

TEST_P(DocumentCommands, OpenTheirDocumentsOnceTheFirstUpdateAllows) {
    const auto feature = RegisterDocuments(commands, context, Host());
    waitForFirstUpdate = true;
    ASSERT_TRUE(commands.Run(GetParam().command));
    EXPECT_TRUE(documents.calls.empty());
    waitForFirstUpdate = false;
    ASSERT_TRUE(commands.Run(GetParam().command));
    EXPECT_EQ(documents.calls, std::vector<std::string>{GetParam().opens});
}

INSTANTIATE_TEST_SUITE_P(Commands, DocumentCommands,
                         ::testing::Values(DocumentCommand{"N16", "server files"},
                                           DocumentCommand{"SpeedButtonGetDocsFromServer", "server files"},
                                           DocumentCommand{"N17", "local documents"},
                                           DocumentCommand{"SpeedButtonViewDocsLocal", "local documents"}),
                         [](const auto& info) { return std::string(info.param.command); });

// The summaries, the certificates and the positions window have their
// commands; the menu hides the reports' entries, the commands work all the
// same.
TEST_F(DocumentsFeature, RegistersTheReportsAndThePositionsCommands) {
    const auto feature = RegisterDocuments(commands, context, Host());
    for (const char* name :
         {"MIRepSvodMT", "MIRepSvodDT", "MIRepSvodMD", "MIRepSvodDD", "MIRepSvidT", "MIRepSvidD", "N21"})
        EXPECT_TRUE(commands.Has(name)) << name;
}

// The certificate of deals asks the host's firm-and-sector step for the
// active window's firm and the current sector; abandoned, it shows nothing.
TEST_F(DocumentsFeature, TheCertificateAsksTheHostsFirmAndSectorStep) {
    const auto feature = RegisterDocuments(commands, context, Host());
    ASSERT_TRUE(commands.Run("MIRepSvidD"));
    EXPECT_EQ(documents.calls, std::vector<std::string>{"firm 0 sector 0"});
    EXPECT_TRUE(window.findChildren<TPrintedReportForm*>().isEmpty());
}

// Sending a file: nothing is sent when the user chose none, nor without a
// connection to send it over.
TEST_F(DocumentsFeature, SendingAFileNeedsAChosenFileAndAConnection) {
    const auto feature = RegisterDocuments(commands, context, Host());
    ASSERT_TRUE(commands.Run("SendFile"));
    EXPECT_EQ(documents.calls, std::vector<std::string>{"choose"});
    documents.calls.clear();
    chosen = "report.pdf";
    ASSERT_TRUE(commands.Run("SendFile"));
    EXPECT_EQ(documents.calls, (std::vector<std::string>{"choose", "new upload"}));
    EXPECT_TRUE(window.findChildren<QDialog*>("FormFileSendProgress").isEmpty());
}

// A chosen file that cannot be copied: the failure goes to the main
// window's guard (which logs it and drops the connection), not to a box of
// the command's own.
TEST_F(DocumentsFeature, AFileThatCannotBeCopiedGoesToTheMainWindowsGuard) {
    testenv::DataHome home;
    CreateDataFolders();
    testenv::TempDir dir("send");
    testenv::FakeMessageBoxes boxes;
    FakeClock clock;
    protofakes::FakeProtocolHost protocolHost;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    TProtocol protocol{SessionContext(), protocolHost, protocolHost, waiting, library, clock};
    TDocumentsHost host = Host();
    host.newFileSend = [&protocol] {
        return std::make_unique<TFileSend>(protocol, TFileSigner{[](const std::string&) { return std::string(); }});
    };
    const auto feature = RegisterDocuments(commands, context, host);
    chosen = dir.path() + "missing.pdf";
    ASSERT_TRUE(commands.Run("SendFile"));
    EXPECT_EQ(guarded, std::vector<std::string>{"CopyFile: !ifs. sourcefilename = " + chosen});
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(protocolHost.sent.empty());
    EXPECT_TRUE(window.findChildren<QDialog*>("FormFileSendProgress").isEmpty());
}

TEST_F(DocumentsFeature, ItsProviderIsTheContextsWhileItLives) {
    IReportDialogs* before = context.Parts.ReportDialogs;
    {
        const auto feature = RegisterDocuments(commands, context, Host());
        ASSERT_NE(context.Parts.ReportDialogs, before);
        EXPECT_EQ(context.Parts.ReportDialogs, &feature->Reports());
        EXPECT_EQ(SessionContext().Parts.ReportDialogs, nullptr) << "only the context it was given";
    }
    EXPECT_EQ(context.Parts.ReportDialogs, before);
}

}  // namespace
