/*
 * Ties command "N21" to a window on the stack, destroyed once exec returns.
 */
#include "shell/PositionsCommand.h"

#include "documents/PositionsForm.h"
#include "shell/MainForm.h"

void RegisterPositionsCommand(TMainForm& main) {
    main.RegisterCommand("N21", [&main] {
        TfXMLPos window(&main);
        window.exec();
    });
}
