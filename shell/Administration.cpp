#include "shell/Administration.h"

void TAdministration::ShowInstrDlg(TItem*, std::uint16_t) { notBuilt_.Asked("the market tree's parameter dialog"); }
void TAdministration::ShowRtSelectDlg(TItem&) { notBuilt_.Asked("the rights selection dialog"); }
void TAdministration::ShowCurrDlg(TItem* currency) { curr_.Model().ShowModal(currency); }
void TAdministration::ShowUserDlg(TItem*) { notBuilt_.Asked("the user dialog"); }
void TAdministration::ShowCashAccDlg(TItem*) { notBuilt_.Asked("the cash account dialog"); }
void TAdministration::ShowTrdAccDlg(TItem*) { notBuilt_.Asked("the trade account dialog"); }
void TAdministration::ShowPosAccDlg(TItem*, std::uint32_t) { notBuilt_.Asked("the position account dialog"); }
void TAdministration::ShowCmdDlg(TItem*, std::uint16_t) { notBuilt_.Asked("the scheduled command dialog"); }
void TAdministration::ShowOrganDlg(TItem*, bool) { notBuilt_.Asked("the organisation dialog"); }
void TAdministration::ShowRightDlg(TItem&) { notBuilt_.Asked("the rights dialog"); }
void TAdministration::ShowRtObjectDlg(TItem&) { notBuilt_.Asked("the choice of a right's object"); }
void TAdministration::ShowSchedDlg(TItem&) { notBuilt_.Asked("the calendar day dialog"); }
