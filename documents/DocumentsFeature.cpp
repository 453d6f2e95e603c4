#include "documents/DocumentsFeature.h"

#include <QString>
#include <memory>

#include "core/CommandRegistry.h"
#include "core/Common.h"
#include "core/DocNames.h"
#include "core/Exceptions.h"
#include "documents/DocumentsEngine.h"
#include "documents/FileSendProgress.h"
#include "documents/PositionsForm.h"
#include "documents/PrintedReportForm.h"
#include "documents/ReportLaunchers.h"
#include "documents/SectorDlg.h"
#include "net/FileSend.h"

namespace {

// "Получить документы с сервера" and its button open the server's
// documents, "Просмотр/печать документов" and its button the documents kept
// here. While the first full update runs they wait for it, as the order
// commands do, when the user asked for that.
void RegisterDocumentCommands(TCommandRegistry& commands, const TDocumentsHost& host) {
    for (const char* name : {"N16", "SpeedButtonGetDocsFromServer"})
        commands.Register(name, [guard = host.firstUpdateGuard, documents = host.documents] {
            if (!guard()) documents->ShowServerFiles();
        });
    for (const char* name : {"N17", "SpeedButtonViewDocsLocal"})
        commands.Register(name, [guard = host.firstUpdateGuard, documents = host.documents] {
            if (!guard()) documents->ShowLocalDocuments();
        });
}

// "Загрузить позиционные счета" (View): the positions window, modal, made
// anew for each use.
void RegisterPositionsCommand(TCommandRegistry& commands, QWidget* window) {
    commands.Register("N21", [window] {
        TfXMLPos positions(window);
        positions.exec();
    });
}

// The printed summaries and certificates, over the main window's current
// sector and the active window's firm.
void RegisterReportCommands(TCommandRegistry& commands, const TDocumentsHost& host) {
    auto* sectorDlg = new TSectorDlg(host.window);
    auto launchers = std::make_shared<TReportLaunchers>(
        sectorDlg->Model(), host.askFirmAndSector,
        [window = host.window](printed::TPrintedReport report, const std::string& title) {
            ShowPrintedReport(std::move(report), QString::fromStdString(title), window);
        });
    const auto sector = host.currentSector;
    const auto firm = host.currentFirm;
    commands.Register("MIRepSvodMT", [launchers, sector] { launchers->RunSvodMReport(sector(), 0); });
    commands.Register("MIRepSvodDT", [launchers, sector] { launchers->RunSvodDReport(sector(), 0); });
    commands.Register("MIRepSvodMD", [launchers, sector] { launchers->RunSvodMReport(sector(), 1); });
    commands.Register("MIRepSvodDD", [launchers, sector] { launchers->RunSvodDReport(sector(), 1); });
    commands.Register("MIRepSvidT", [launchers, sector, firm] { launchers->RunSvidTReport(sector(), firm()); });
    commands.Register("MIRepSvidD", [launchers, sector, firm] { launchers->RunSvidDReport(sector(), firm()); });
}

// "Отправить файл на сервер": choose a document, check it, and send it with its
// signature under the progress form.
void RegisterFileSendCommand(TCommandRegistry& commands, const TDocumentsHost& host) {
    commands.Register("SendFile", [host] {
        const std::string path = host.chooseFileToSend();
        if (path.empty()) return;
        std::unique_ptr<TFileSend> send = host.newFileSend();
        if (!send) return;
        try {
            if (const std::string refusal = send->Start(path, SendFilePrefix()); !refusal.empty()) {
                MsgBox(refusal, "Сообщение");
                return;
            }
        } catch (...) {
            // A copy or open that failed is the main window's to handle,
            // as every failure of the program's own family.
            host.handleException();
            return;
        }
        auto* form = new TFormFileSendProgress(host.window, std::move(send), host.queuedBytes, host.handleException);
        form->show();
    });
}

}  // namespace

std::unique_ptr<TDocumentsFeature> RegisterDocuments(TCommandRegistry& commands, TSessionContext& context,
                                                     const TDocumentsHost& host) {
    RegisterDocumentCommands(commands, host);
    RegisterReportCommands(commands, host);
    RegisterPositionsCommand(commands, host.window);
    RegisterFileSendCommand(commands, host);
    return std::make_unique<TDocumentsFeature>(context);
}
