#pragma once
// What the feature folders need of the main window, gathered from it once
// for each feature as the program registers the feature.
#include "admin/Administration.h"
#include "dbexport/ExportFeature.h"
#include "documents/DocumentsFeature.h"
#include "orders/MpriceDlg.h"
#include "shell/DepoMsgView.h"

class TMainForm;

//! The main window as the documents' commands need it: their parent, the
//! session's documents, the first-update wait, the current sector and
//! firm, and the firm-and-sector picker.
TDocumentsHost DocumentsHostOf(TMainForm& main);

//! The dialogs of other folders that the administration answers for: the
//! valuation group dialog and the depository message view.
class TAdminBorrowedDialogs final : public IAdminBorrowedDialogs {
public:
    const TMpriceDlgBinding& MpriceDlg() const override { return mprice_.Model().Binding(); }
    void ShowMpriceDlg(TItem* group) override { mprice_.Model().ShowModal(group); }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return depoMsg_.Binding(); }
    void ShowDepoMsgDlg(TItem& message) override { depoMsg_.Show(message); }

private:
    TMpriceDlg mprice_;
    TDepoMsgView depoMsg_;
};
//! The main window as the database export needs it: its parent, the
//! settings file and the session's identity.
TExportHost ExportHostOf(TMainForm& main);
