#include "shell/FeatureHosts.h"

#include "core/Item.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "shell/FirmSecDlg.h"
#include "shell/MainForm.h"

TDocumentsHost DocumentsHostOf(TMainForm& main) {
    TDocumentsHost host;
    host.window = &main;
    host.documents = &main.Engine().documents;
    host.firstUpdateGuard = [&main] { return main.FirstUpdateGuard(); };
    host.currentSector = [&main] {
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
    return host;
}
