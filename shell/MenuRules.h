#pragma once
// Which menu entries and tool buttons of the main window are enabled,
// visible and checked, as rules over the window's state: the connection,
// the login, the user's kind, the open windows, the option flags and the
// current instrument. The main window applies the result to its actions and
// buttons by their names. Plain C++, so that the rules are checked as tables.
#include <map>
#include <optional>
#include <string>

#include "shell/SessionFacts.h"

struct MenuInputs {
    bool connected = false;  //!< the socket's own state
    bool loggedIn = false;
    int userKind = 0;
    bool anyWindow = false;   //!< at least one MDI child
    bool activeGrid = false;  //!< the active child is a grid window
    bool socketLogOn = false;
    int langRus = 1;
    int keysStore = 1;
    bool currentUserKnown = false;
    bool isOperMakler = false;
    // Option flags.
    bool showMsgs = true, saveOptions = true, colorsGrig = false, mo = false, ord = false, showBest = true,
         confOrd = true, tranMsg = false, depozit = false;
    //! What the current instrument allows; none without a current instrument.
    std::optional<InstrumentFacts> instrument;
};

//! What a rule sets of one element; an unset property is left alone.
struct ElementState {
    std::optional<bool> enabled, visible, checked;
    bool operator==(const ElementState&) const = default;
};

using MenuStates = std::map<std::string, ElementState>;

//! The menus by connection, login, user kind, windows and flags, with the
//! Actions menu (MenuActionsRules) included.
MenuStates UpdateMenuItemsRules(const MenuInputs& in);

//! The Actions menu and its tool buttons for the current instrument: an
//! entry is visible when the instrument allows it, and its button enabled
//! exactly then. When no session command shows, one separator (or the whole
//! menu) is hidden as well.
MenuStates MenuActionsRules(const MenuInputs& in);
