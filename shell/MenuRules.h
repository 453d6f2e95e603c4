#pragma once
// Which menu entries and tool buttons of the main window are enabled,
// visible and checked, as rules over the window's state: the connection,
// the login, the user's kind, the open windows, the option flags and the
// current instrument. The main window applies the result to its actions and
// buttons by their names. Plain C++, so that the rules are checked as tables.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/SessionFacts.h"

struct MenuInputs {
    bool connected = false;  //!< the socket's own state
    bool loggedIn = false;
    int userKind = 0;
    bool anyWindow = false;   //!< at least one MDI child
    bool activeGrid = false;  //!< the active child is a grid window
    //! Window/Close acts on the active child: a grid window of a group or
    //! of an owner other than the favourites, or any other window.
    bool activeCloses = false;
    //! The session may open grid windows: not while an SSL session is being
    //! set up or is a new client's, nor while the user's password is still
    //! the first one the exchange gave.
    bool windowsAllowed = true;
    bool socketLogOn = false;
    int langRus = 1;
    int keysStore = 1;
    bool currentUserKnown = false;
    bool isOperMakler = false;
    //! The emergency stop acts for the user: root, or an operator with the
    //! right to stop all sessions.
    bool stopAllAllowed = false;
    //! An information path for the companies' information is set.
    bool infoPath = false;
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

//! The commands that open grid windows (the View menu's lists and their
//! tool buttons), which are disabled while the session may open none.
const std::vector<const char*>& WindowCommands();

//! The Actions menu and its tool buttons for the current instrument: an
//! entry is visible when the instrument allows it, and its button enabled
//! exactly then. When no session command shows, one separator (or the whole
//! menu) is hidden as well.
MenuStates MenuActionsRules(const MenuInputs& in);
