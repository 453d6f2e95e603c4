/*
 * Answers requests to show an administration dialog in one of two ways. The currency, cash
 * account, trade account and position ones go on to the ShowModal of an object held by curr_ or
 * accounts_; the others ignore their arguments and tell notBuilt_, in words, which dialog was
 * wanted.
 */
#include "shell/Administration.h"

void TAdministration::ShowInstrDlg(TItem*, std::uint16_t) { notBuilt_.Asked("the market tree's parameter dialog"); }
void TAdministration::ShowRtSelectDlg(TItem&) { notBuilt_.Asked("the rights selection dialog"); }
void TAdministration::ShowCurrDlg(TItem* currency) { curr_.Model().ShowModal(currency); }
void TAdministration::ShowUserDlg(TItem*) { notBuilt_.Asked("the user dialog"); }
void TAdministration::ShowCashAccDlg(TItem* account) { accounts_.Cash().ShowModal(account); }
void TAdministration::ShowTrdAccDlg(TItem* account) { accounts_.Trade().ShowModal(account); }
// Takes an account number besides the item and hands both on unchanged.
void TAdministration::ShowPosAccDlg(TItem* position, std::uint32_t account) {
    accounts_.Position().ShowModal(position, account);
}
void TAdministration::ShowCmdDlg(TItem*, std::uint16_t) { notBuilt_.Asked("the scheduled command dialog"); }
void TAdministration::ShowOrganDlg(TItem*, bool) { notBuilt_.Asked("the organisation dialog"); }
void TAdministration::ShowRightDlg(TItem&) { notBuilt_.Asked("the rights dialog"); }
void TAdministration::ShowRtObjectDlg(TItem&) { notBuilt_.Asked("the choice of a right's object"); }
void TAdministration::ShowSchedDlg(TItem&) { notBuilt_.Asked("the calendar day dialog"); }
