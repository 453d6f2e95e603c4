/*
 * Gives each menu command and its button the same handler, which asks the first-update guard at
 * every click. The handlers keep references, so the window and the documents engine must outlive
 * the registered commands.
 */
#include "shell/DocumentCommands.h"

#include "shell/MainForm.h"
#include "shell/DocumentsEngine.h"

void RegisterDocumentCommands(TMainForm& main, IDocumentsEngine& documents) {
    for (const char* name : {"N16", "SpeedButtonGetDocsFromServer"}) {
        main.SetEnabled(name, false);
        main.RegisterCommand(name, [&main, &documents] {
            if (!main.FirstUpdateGuard()) documents.ShowServerFiles();
        });
    }
    for (const char* name : {"N17", "SpeedButtonViewDocsLocal"}) {
        main.SetEnabled(name, false);
        main.RegisterCommand(name, [&main, &documents] {
            if (!main.FirstUpdateGuard()) documents.ShowLocalDocuments();
        });
    }
}
