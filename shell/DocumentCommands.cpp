#include "shell/DocumentCommands.h"

#include "shell/MainForm.h"
#include "shell/ShellEngine.h"

void RegisterDocumentCommands(TMainForm& main, IShellEngine& engine) {
    for (const char* name : {"N16", "SpeedButtonGetDocsFromServer"}) {
        main.SetEnabled(name, false);
        main.RegisterCommand(name, [&main, &engine] {
            if (!main.FirstUpdateGuard()) engine.ShowServerFiles();
        });
    }
    for (const char* name : {"N17", "SpeedButtonViewDocsLocal"}) {
        main.SetEnabled(name, false);
        main.RegisterCommand(name, [&main, &engine] {
            if (!main.FirstUpdateGuard()) engine.ShowLocalDocuments();
        });
    }
}
