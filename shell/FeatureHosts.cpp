/*
 * Fills the host structures of the documents and export features with functions that ask the main
 * window at the moment of each call, so they follow its current state. They hold the window by
 * reference and must not be called after it is gone.
 */
#include "shell/FeatureHosts.h"

#include "core/Item.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "net/FileSend.h"
#include "shell/ConnectionEngine.h"
#include "shell/FirmSecDlg.h"
#include "shell/IniFile.h"
#include "shell/MainForm.h"
#include "shell/ShellSeams.h"

TDocumentsHost DocumentsHostOf(TMainForm& main) {
    TDocumentsHost host;
    host.window = &main;
    host.documents = &main.Engine().documents;
    host.firstUpdateGuard = [&main] { return main.FirstUpdateGuard(); };
    host.currentSector = [&main] {
        // The cast gives null both for no current item and for one that is not an instrument.
        // These cases, and an instrument without a sector, end as id 0.
        const auto* instrument = dynamic_cast<const TInstrument*>(main.CurInstr());
        const TSector* owner = instrument ? instrument->GetSector() : nullptr;
        return owner ? owner->ObjID : 0u;
    };
    host.currentFirm = [&main] {
        const TItem* item = main.GetChildFirm();
        return item ? item->ObjID : 0u;
    };
    host.askFirmAndSector = [&main](std::uint32_t& firm, std::uint32_t& sector) {
        return AskFirmAndSector(main.FirmSecDlg()->Model(), firm, sector);
    };
    host.chooseFileToSend = [&main] {
        return Seams()
            .openFile(&main, {}, {},
                      DialogFilter("Word (*.doc)|*.DOC|Excel (*.xls)|*.XLS|Acrobat (*.pdf)|*.PDF|"
                                   "PowerPoint (*.ppt)|*.PPT"))
            .toStdString();
    };
    host.newFileSend = [&main] { return main.Engine().connection.NewFileSend(); };
    host.queuedBytes = [&main] { return main.Engine().connection.QueuedBytes(); };
    host.handleException = [&main] {
        // Rethrows the exception being handled when no guard took it, so this may be called only
        // inside a catch block; elsewhere a bare throw ends the program.
        if (!main.Engine().connection.HandleException()) throw;
    };
    return host;
}

TExportHost ExportHostOf(TMainForm& main) {
    TExportHost host;
    host.window = &main;
    host.setting = [&main](const std::string& section, const char* key) -> std::optional<std::string> {
        TIniFile& ini = *main.IniFile();
        // A missing key gives no value, while a key present but empty gives an empty string.
        if (!ini.ValueExists(section, key)) return std::nullopt;
        return ini.ReadString(section, key, "");
    };
    host.sessionWatch = [&main] {
        // The session is noted when the watch is made, not when the host is filled. The returned
        // function compares with that moment: a watch made under session id 7 turns false once the
        // id is 8.
        const SessionFacts began = main.Engine().facts.Session();
        return std::function<bool()>([&main, loggedIn = began.loggedIn, id = began.sessionId] {
            const SessionFacts now = main.Engine().facts.Session();
            return now.loggedIn == loggedIn && now.sessionId == id;
        });
    };
    return host;
}
