/*
 * Passes the requests trading objects make of IMarketDesk on to the main window, keeping only the
 * charts itself. The constructor puts the object in the session's MarketDesk slot and the
 * destructor puts the former one back, so desks that overlap must go in the reverse order of their
 * making. Tabs and favourites reach the settings store only while a user is logged in. Options are
 * read at each call, so a change applies to the next one.
 */
#include "shell/MainFormDesk.h"

#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "grids/GridWindow.h"
#include "market/DirQuots.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"

TMainFormDesk::TMainFormDesk(TMainForm& main)
    : main_(main), previous_(InstallPart(&TSessionParts::MarketDesk, this)) {}

// The slot is given back before charts_ is destroyed, as members go after this body.
TMainFormDesk::~TMainFormDesk() { InstallPart(&TSessionParts::MarketDesk, previous_); }

// The user's sections are the logged-in user's: without one, nothing is
// read or written (the sections would be those of the user before).
bool TMainFormDesk::LoggedIn() const { return main_.Engine().facts.Session().loggedIn; }

// Logged out reads the same as not selected. The cast keeps the bits: 4294967295 is looked up as
// -1.
bool TMainFormDesk::InstrSelected(uint32_t id) const {
    return LoggedIn() && main_.SettingsStore().InstrSelected(int32_t(id));
}
bool TMainFormDesk::IsFavouriteInstr(uint32_t id) const {
    return LoggedIn() && main_.SettingsStore().IsFavouriteInstr(int32_t(id));
}
void TMainFormDesk::SaveFavouriteInstr(uint32_t id, bool favourite) {
    if (LoggedIn()) main_.SettingsStore().SaveFavouriteInstr(int32_t(id), favourite);
}
void TMainFormDesk::RemoveIDInstrInTab(uint32_t id) {
    if (LoggedIn()) main_.SettingsStore().RemoveIDInstrInTab(int32_t(id));
}
TItem* TMainFormDesk::CurInstr() const { return main_.CurInstr(); }
void TMainFormDesk::SetCurInstr(TItem* instrument) { main_.SetCurInstr(instrument); }
void TMainFormDesk::UpdateMenuItems() { main_.UpdateMenuItems(); }

// Both tables share one index: n = 3 reads Snd3 and SndFile3 at position 2.
void TMainFormDesk::PlaySound(int n) {
    static constexpr bool MainFormSettings::*on[8] = {
        &MainFormSettings::Snd1, &MainFormSettings::Snd2, &MainFormSettings::Snd3, &MainFormSettings::Snd4,
        &MainFormSettings::Snd5, &MainFormSettings::Snd6, &MainFormSettings::Snd7, &MainFormSettings::Snd8};
    static constexpr std::string MainFormSettings::*file[8] = {
        &MainFormSettings::SndFile1, &MainFormSettings::SndFile2, &MainFormSettings::SndFile3,
        &MainFormSettings::SndFile4, &MainFormSettings::SndFile5, &MainFormSettings::SndFile6,
        &MainFormSettings::SndFile7, &MainFormSettings::SndFile8};
    // The range test must stay first, as it keeps on[n - 1] inside the table; 0 and 9 play
    // nothing.
    if (n < 1 || n > 8 || !(main_.Options().*on[n - 1])) return;
    main_.PlayDealSound(main_.Options().*file[n - 1], false);
}

bool TMainFormDesk::ShowBest() const { return main_.Options().ShowBest; }
void TMainFormDesk::SetQuotCaption(uint32_t gid, const std::string& text, bool fixing) {
    main_.SetQuotCaption(gid, text, fixing);
}

TItem* TMainFormDesk::ActiveFirmDirQuot() const {
    IGridWindow* grid = main_.ActiveGrid();
    if (!grid || grid->WndType() != wtDirQuots) return nullptr;
    // A window of this kind may have no current row or one of another type, so the row's own type
    // is checked too.
    TItem* row = grid->CurrentItem();
    return row && row->ObjType() == TFirmDirQuot::Type ? row : nullptr;
}
void TMainFormDesk::TransitAlert() { main_.TransitAlert(); }
bool TMainFormDesk::TransitMsg() const { return main_.Options().TranMsg; }

IChartWindow* TMainFormDesk::OpenChart(TItem& instrument, const std::string& title) {
    return charts_.Open(*main_.MdiArea(), instrument, title);
}
