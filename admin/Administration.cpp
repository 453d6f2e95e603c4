/*
 * Opens the administration's dialogs by passing each call on to the ShowModal of the model
 * concerned.
 */
#include "admin/Administration.h"

void TAdministration::ShowInstrDlg(TItem* item, std::uint16_t newObjType) { instr_.Model().ShowModal(item, newObjType); }
void TAdministration::ShowCurrDlg(TItem* currency) { curr_.Model().ShowModal(currency); }
void TAdministration::ShowUserDlg(TItem* user) { user_.Model().ShowModal(user); }
void TAdministration::ShowCashAccDlg(TItem* account) { accounts_.Cash().ShowModal(account); }
void TAdministration::ShowTrdAccDlg(TItem* account) { accounts_.Trade().ShowModal(account); }
void TAdministration::ShowPosAccDlg(TItem* position, std::uint32_t account) {
    accounts_.Position().ShowModal(position, account);
}
int TAdministration::ShowPosAccDlgPreset(TItem* position, std::uint32_t account, std::uint32_t instrument,
                                         double initial) {
    // The preset serves only a new position, marked by a null pointer, and has to be in place
    // before ShowModal runs the dialog. For an existing position, instrument and initial are
    // ignored.
    if (!position) accounts_.Position().Preset(instrument, initial);
    return accounts_.Position().ShowModal(position, account);
}
// The interface passes an object type, but this dialog makes no use of it.
void TAdministration::ShowCmdDlg(TItem* command, std::uint16_t) { cmd_.Model().ShowModal(command); }
void TAdministration::ShowOrganDlg(TItem* organ, bool queryMode) { organ_.Model().ShowModal(organ, queryMode); }
void TAdministration::ShowSchedDlg(TItem& day) { sched_.Model().ShowModal(day); }
