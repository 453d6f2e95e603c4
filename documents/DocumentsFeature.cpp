#include "documents/DocumentsFeature.h"

#include "core/CommandRegistry.h"
#include "documents/DocumentsEngine.h"
#include "documents/PositionsForm.h"
#include "documents/ReportCommands.h"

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

}  // namespace

std::unique_ptr<TDocumentsFeature> RegisterDocuments(TCommandRegistry& commands, TSessionContext& context,
                                                     const TDocumentsHost& host) {
    RegisterDocumentCommands(commands, host);
    RegisterReportCommands(commands, host);
    RegisterPositionsCommand(commands, host.window);
    return std::make_unique<TDocumentsFeature>(context);
}
