/*
 * Works out from one MenuInputs snapshot which menu entries and buttons are visible, enabled and
 * checked, and returns that as a map keyed by item name, without touching a window.
 * UpdateMenuItemsRules covers the whole menu and merges in the result of MenuActionsRules, which
 * derives the trading entries from the instrument's facts and the user's kind.
 */
#include "shell/MenuRules.h"

#include "core/UserKind.h"

namespace {

// Each helper sets one field and leaves the other two; a name met for the first time gets an entry
// with default values.
void Enable(MenuStates& s, const char* name, bool on) { s[name].enabled = on; }
void Show(MenuStates& s, const char* name, bool on) { s[name].visible = on; }
void Check(MenuStates& s, const char* name, bool on) { s[name].checked = on; }

}  // namespace

MenuStates UpdateMenuItemsRules(const MenuInputs& in) {
    MenuStates s;
    const bool connected = in.connected;
    // A login counts only while connected, so loggedIn still being true after a disconnect opens
    // nothing that depends on registered.
    const bool registered = connected && in.loggedIn;
    const bool rootOrOper = in.userKind == utRoot || in.userKind == utOperator;
    const bool staff = registered && rootOrOper;
    const bool trading = registered && (in.userKind == utRoot || in.userKind == utTrader);

    Enable(s, "MIConnect", !connected);
    Enable(s, "SBtnAf", !connected);
    for (const char* name : {"MIDisconnect", "MILogin", "MISend", "SelectBtn", "SendBtn", "FeedBack"})
        Enable(s, name, connected);
    Show(s, "MIShutDown", staff);
    Show(s, "MISocketLog", staff);
    Check(s, "MISocketLog", in.socketLogOn);
    for (const char* name : {"MIWCascade", "MIWTile", "MIWArrMin", "MIWMinAll", "MIWClose", "MIWCloseAll"})
        Enable(s, name, in.anyWindow);
    Check(s, "MIOLangRus", in.langRus == 1);
    Check(s, "MIOLangEng", in.langRus == 0);
    // A number other than 0 or 1 leaves both entries unchecked.
    Check(s, "MISSLDiskette", in.keysStore == 0);
    Check(s, "MISSLIKEY", in.keysStore == 1);
    Check(s, "MIOShowMsgs", in.showMsgs);
    Enable(s, "MIOShowMsgs", registered);
    Enable(s, "MIOUserSetup", registered);
    Enable(s, "MIDealSound", registered);
    Check(s, "MIOSaveOnExit", in.saveOptions);
    Check(s, "MIColorGrid", in.colorsGrig);
    Check(s, "MI_MO", in.mo);
    Check(s, "MI_ORD", in.ord);
    Check(s, "MIShowBest", in.showBest);
    Check(s, "ConfirmOrd", in.confOrd);
    Check(s, "TransitMsg", in.tranMsg);
    Check(s, "Depozit", in.depozit);
    // N12 follows staff alone and N20 narrows it: as staff implies rootOrOper, an operator sees
    // N20 only while currentUserKnown is false, root in either case.
    Show(s, "N12", staff);
    // Clearing every account is root's once the user's own item is known.
    Show(s, "N20", staff && (!(rootOrOper && in.currentUserKnown) || in.userKind == utRoot));
    Show(s, "MIDirQuot", trading);
    Show(s, "MIPosAcc", trading);
    Show(s, "MIDepoMsg", staff);
    // Goes by the user's kind and isOperMakler, without asking for a connection or a login.
    Show(s, "ShowAllPrivateData", rootOrOper && !in.isOperMakler);
    Enable(s, "MIWExport", in.activeGrid);
    Show(s, "MActions", in.instrument.has_value());
    Show(s, "N15", staff);
    // Has to come after the MActions line: whole states are assigned, and MenuActionsRules may
    // hide MActions again.
    for (auto& [name, state] : MenuActionsRules(in)) s[name] = state;
    return s;
}

MenuStates MenuActionsRules(const MenuInputs& in) {
    MenuStates s;
    // Without an instrument the facts are defaults, and `has` keeps them from turning anything on.
    const InstrumentFacts f = in.instrument.value_or(InstrumentFacts{});
    const bool has = in.instrument.has_value();
    const bool staff = in.loggedIn && (in.userKind == utRoot || in.userKind == utOperator);
    // An entry shows when the instrument allows it, and its button is
    // enabled then.
    auto entry = [&](const char* item, const char* button, bool on) {
        Show(s, item, on);
        Enable(s, item, true);
        Enable(s, button, on);
    };
    entry("MIBuy", "BuyBtn", has && f.canBuy);
    entry("MISell", "SellBtn", has && f.canSell);
    const bool buySell = has && (f.canBuy || f.canSell);
    Show(s, "MIABreak1", buySell);
    entry("MIDirOrder", "DirOrderBtn", has && f.canDirectOrder);
    Enable(s, "SellBuyBtn", has && f.canBuy && f.canSell && in.userKind != utItrader && f.sectorTwoSided);
    entry("MIRepoOrder", "RepoOrderBtn", has && f.canRepoOrder && !f.repoMarket);
    entry("MIRemoveAll", "RemoveAllBtn", has && f.canRemoveAll);
    // Repeats the conditions of the direct order, repo order and remove-all entries; keep them in
    // step, or the separator will not match what is shown.
    const bool second = has && (f.canDirectOrder || (f.canRepoOrder && !f.repoMarket) || f.canRemoveAll);
    Show(s, "MIABreak2", second);
    const bool auction = staff && has && f.canOpenAuction, open = staff && has && f.canOpenTrade,
               pause = staff && has && f.canPause, resume = staff && has && f.canContinue,
               close = staff && has && f.canClose;
    Show(s, "MIOpenAuction", auction);
    Show(s, "MIOpenTrade", open);
    Show(s, "MIOpenSpecTrade", open);
    Show(s, "MIPauseSession", pause);
    Show(s, "MIContinueSession", resume);
    Show(s, "MICloseSession", close);
    const bool fixing = has && f.tradingState == 12 && (in.userKind == utRoot || in.userKind == utOperator);
    Show(s, "FixButton", fixing);
    Show(s, "Fixingstep1", fixing);
    Enable(s, "Fixingstep1", fixing);
    for (const char* name : {"MIRepSvodMT", "MIRepSvodDT", "MIRepSvidT", "MIRepSvidD", "MIRepBreak1", "MIRepSvodMD",
                             "MIRepSvodDD", "MIRepBreak9"})
        Show(s, name, false);
    // With no session entry to follow, the last separator would have nothing below it. canBuy
    // alone hides MIABreak1; canBuy with canDirectOrder hides MIABreak2 and keeps MIABreak1
    // between the two groups. With neither group the whole MActions menu goes.
    if (!(auction || open || pause || resume || close)) {
        if (second)
            Show(s, "MIABreak2", false);
        else if (buySell)
            Show(s, "MIABreak1", false);
        else
            Show(s, "MActions", false);
    }
    return s;
}
