/*
 * Connects grid windows to the main window through an interface. MainHost answers their questions
 * from the engine's session, the settings and the main window's widgets, and forwards their
 * commands the other way. Attach has to come before Create, which returns null until there is a
 * host and otherwise passes it by reference to the new TMDIChild. The factory owns the host, and
 * the host only refers to the main window and its settings.
 */
#include "shell/GridChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/RootGroups.h"
#include "grids/ColumnLayout.h"
#include "grids/MarketFacts.h"
#include "shell/ChildFrame.h"
#include "documents/DocumentsEngine.h"
#include "shell/IniFile.h"
#include "shell/MainForm.h"
#include "shell/Settings.h"

// The cast gives null both when no grid is active and when the active one is of another class, so
// callers have to check.
TMDIChild* ActiveGridChild(TMainForm& main) { return dynamic_cast<TMDIChild*>(main.ActiveGrid()); }

// The main window as the grid windows see it.
class GridChildFactory::MainHost final : public IGridHost, public ILayoutStore {
public:
    // Both references are kept for the host's whole life, so the main window has to outlive it.
    explicit MainHost(TMainForm& main) : main_(main), settings_(main.SettingsStore()) {}

    std::string User() const override { return main_.Engine().facts.Session().loginNick; }
    bool LoggedIn() const override { return main_.Engine().facts.Session().loggedIn; }
    int SessionKind() const override { return main_.Engine().facts.Session().sessionKind; }
    bool FirstUpdatePending() const override { return main_.Engine().facts.Session().firstUpdatePending; }
    bool IsOperMakler() const override { return main_.Engine().facts.Session().isOperMakler; }
    bool IsBrokAdmin() const override { return main_.Engine().facts.Session().isBrokAdmin; }
    uint32_t UserFirmId() const override { return GetUserFirmId(); }
    int32_t ServerTime() const override { return ::ServerTime(); }
    bool GradationOff() const override { return main_.Options().ColorsGrig; }
    bool AllTradeAccountsShown() const override { return main_.AllTradeAccountsShown(); }
    const IGridFacts* Facts() const override { return &facts_; }

    // The host is its own layout store, so grid calls and layout calls reach the same main window
    // and settings file.
    ILayoutStore& Layout() override { return *this; }
    int ReadInt(const std::string& section, const std::string& key, int def) const override {
        return main_.IniFile()->ReadInteger(section, key, def);
    }
    bool WriteInts(const std::string& section, const std::vector<std::pair<std::string, int>>& values) override {
        // The batch holds the file write back until it leaves scope, so ten column widths cost one
        // write, not ten. The result is settled before that write: it tells whether the values
        // were accepted.
        TIniFile::Batch batch(*main_.IniFile());
        bool ok = true;
        // The write stands to the left of && so that one refused value does not keep the later
        // ones from being written.
        for (const auto& [key, value] : values) ok = main_.IniFile()->WriteInteger(section, key, value) && ok;
        return ok;
    }

    // The user's sheets are the logged-in user's: without one, nothing is
    // read or written (a grid window may outlive a logout, and the sections
    // would be those of the user before).
    std::vector<std::string> LoadTabs() const override {
        return LoggedIn() ? settings_.LoadTabs() : std::vector<std::string>{};
    }
    bool SaveTab(const std::string& name, int position) override {
        return LoggedIn() && settings_.SaveTab(name, position);
    }
    void CleanTabPos() override {
        if (LoggedIn()) settings_.CleanTabPos();
    }
    bool RenameTab(const std::string& from, const std::string& to) override {
        return LoggedIn() && settings_.RenameTab(from, to);
    }
    void RemoveTab(const std::string& name) override {
        if (LoggedIn()) settings_.RemoveTab(name);
    }
    std::string FindTabOfInstr(uint32_t id) const override {
        // Without a user the answer is the text "0", not an empty string.
        return LoggedIn() ? settings_.FindTabOfInstr(int32_t(id)) : "0";
    }
    std::map<uint32_t, std::string> InstrumentSheets() const override {
        // The last sheet that lists an instrument, as FindTabOfInstr answers.
        std::map<uint32_t, std::string> sheets;
        if (!LoggedIn()) return sheets;
        TIniFile& ini = *main_.IniFile();
        // The order of LoadTabs decides: with instrument 15 listed in sheets A and then B, the
        // second assignment wins and the map holds 15 with B.
        for (const std::string& sheet : settings_.LoadTabs())
            for (const std::string& key : ini.ReadSection(settings_.SheetSection(sheet))) {
                int32_t id = 0;
                // Keys that are not numbers are skipped. Ids pass through the file as signed
                // 32-bit numbers, so a key of -1 comes back as 4294967295.
                if (ParseIniInteger(key, id)) sheets[uint32_t(id)] = sheet;
            }
        return sheets;
    }
    bool SaveIDInstrInTab(const std::string& sheet, uint32_t id) override {
        return LoggedIn() && settings_.SaveIDInstrInTab(sheet, int32_t(id));
    }
    void SavePlacement(QWidget* window) override {
        // A window whose direct parent is not a TChildFrame has no placement to save and is passed
        // over silently.
        if (auto* frame = qobject_cast<TChildFrame*>(window->parentWidget())) main_.SaveChild(*frame);
    }

    bool IsActiveChild(const QWidget* window) const override {
        const QMdiSubWindow* active = main_.MdiArea()->activeSubWindow();
        // The grid sits inside its MDI sub-window, so its parent is compared, not the window
        // itself. The null test keeps a window without a parent from matching when no sub-window
        // is active.
        return active && active == window->parentWidget();
    }
    void SetCurInstr(TItem* instrument) override { main_.SetCurInstr(instrument); }
    bool TradeCommandEnabled(TGridTradeKey key) const override {
        // The buttons of the tool panel say what the current instrument allows.
        const QWidget* button = main_.findChild<QWidget*>(ButtonOf(key));
        // Qt also reports a widget as disabled when one of its parents is, so disabling the panel
        // turns the command off as well.
        return button && button->isEnabled();
    }
    void RunTradeCommand(TGridTradeKey key) override {
        switch (key) {
            case TGridTradeKey::Buy: main_.MIBuyClick(); break;
            case TGridTradeKey::Sell: main_.MISellClick(); break;
            case TGridTradeKey::TwoSided: main_.SellBuyBtnClick(); break;
        }
    }
    void RequestPleaseWait() override {
        main_.RequestPleaseWait();
        main_.ClockTimerEvent();
    }
    void ContextHelp(int) override { main_.MIContextHelpClick(); }
    TClientGeometry ClientGeometry() const override {
        return {main_.width(), main_.height(), main_.MdiArea()->viewport()->height()};
    }
    void SendPrivateData(uint32_t objId) override { main_.Engine().actions.SendPrivateData(int32_t(objId)); }
    void SendDealReport(const TDealReportRequest& request) override { main_.Engine().documents.SendDealReport(request); }

private:
    // The names have to equal the buttons' object names, or TradeCommandEnabled finds no button
    // and reports the command as off.
    static const char* ButtonOf(TGridTradeKey key) {
        switch (key) {
            case TGridTradeKey::Buy: return "BuyBtn";
            case TGridTradeKey::Sell: return "SellBtn";
            case TGridTradeKey::TwoSided: return "SellBuyBtn";
        }
        return "";
    }

    TMainForm& main_;
    TSettings& settings_;
    TMarketFacts facts_;
};

GridChildFactory::GridChildFactory() = default;
GridChildFactory::~GridChildFactory() = default;

// Attaching again destroys the earlier host, so it may be done only while no grid window still
// uses that one.
void GridChildFactory::Attach(TMainForm& main) { host_ = std::make_unique<MainHost>(main); }

IGridHost* GridChildFactory::GridHost() const { return host_.get(); }

IGridWindow* GridChildFactory::Create(TWndInfo* info, TItemGroup* group, int subIndex, QWidget* parent) {
    if (!host_ || !info) return nullptr;
    // A grid window whose constructor throws is logged and reported as null, the same answer as
    // for a missing list or host, so callers have one case to handle.
    try {
        return new TMDIChild(*host_, uint32_t(subIndex), group, info, parent);
    } catch (const std::exception& e) {
        WriteLog(e.what());
        return nullptr;
    }
}
