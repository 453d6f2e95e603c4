#pragma once
// The texts and small decisions of the main window's one-second clock: the
// status panels, the connection and traffic figures, the load and session
// texts, the calendar warning and the windows a user finds open. Plain C++,
// so that each rule is checked by itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string ServerTimeText(int32_t packedTime);  //!< "Server time: hh:mm:ss"
std::string ServerDateText(int32_t packedDate);  //!< "Server date: dd.mm.yyyy"
//! "Connection time: hh:mm:ss" of the time since the connection was made;
//! the hours go past 24 instead of wrapping.
std::string ConnectionTimeText(int64_t elapsedMs);
//! "Traffic: (frames) bytes", digits grouped by three, "!" while the first
//! full update runs.
std::string TrafficText(int32_t frames, int64_t bytes, bool firstUpdatePending);
//! Kilobits a second of the bytes over the seconds connected, counting at
//! least one second.
double TrafficRate(int64_t totalBytes, int64_t seconds);
//! The last panel while the connection is down: "-", why it went, and
//! what comes next (an attempt under way, the wait for the next one).
std::string DownStatusText(const std::string& why, const std::string& stage);
//! " Connected: " and the session's kind.
std::string ConnStatusText(int sessionKind, int keysStore);
//! The last panel while connected: what the login waits for while it
//! waits (in the user's language, and not beside a kind that may be an
//! earlier login's), else the session's kind.
std::string ConnectedStatusText(int sessionKind, int keysStore, const std::string& stage);
//! The load panel's text; empty for an SSL session before its keys are known.
std::string LoadStatusText(int keyInfoFlag, int sessionKind, bool firstUpdatePending);
//! How far a full update has come: the objects received so far, digits
//! grouped by three, in the language of the moment; empty before any group
//! is asked for. (The groups' count said little: a few large groups are
//! most of a load.)
std::string LoadProgressText(int objects, int groupsAsked);

//! Days from the trading date to the latest calendar day; 0 for an empty
//! calendar or a date that is no date.
int CalendarDaysLeft(std::optional<int32_t> lastCalendarDay, int32_t tradeDate);
//! Fewer than six days left (none and past included).
inline bool CalendarWarningDue(int daysLeft) { return daysLeft < 6; }
std::string CalendarWarningText(int daysLeft);

//! What a user whose password is still the first one is told in an SSL
//! session, where no window opens until it is changed: why, and a way to
//! change it that works from here. A user who may make his own keys does it
//! in this very session (the new keys' password becomes the login password
//! too); one who may not (root) changes it in a session without SSL, whose
//! setting only the login dialog's settings leave open.
std::string InitialPasswordOverSslText(bool ownKeysAllowed);

//! The windows opened for a user who has none open after the first load.
std::vector<int> DefaultWindowTypes(int userKind);

//! The menu entry SendFile is enabled for this user and session.
bool SendFileAllowed(int userKind, int sessionKind);

//! The text the right check shows to a user without the right to the terminal.
extern const char* const NoTerminalRightText;
//! The status texts of a lost connection.
extern const char* const DisconnectedText;  // " DISCONNECTED !!!"
extern const char* const NewTransitText;    // " NEW TRANSIT ORDER !!!"
