#pragma once
// The simple notices of the login stage (incoming oper 24, one char: the
// notice's type): a message box with the notice in the user's language and
// what the connection does about it. Without them a refused login (a locked
// account, an organisation without remote access, a user already at work)
// would end in a closed connection and no word to the user.
//
//   InstallLoginNotices(protocol, control, ui);   // once, after both exist
#include <string>

class ConnectionControl;
class IConnectionUi;
class TProtocol;

//! The oper code of the notices.
inline constexpr int LoginNoticeOper = 24;

//! The text of a notice type (0..9) in the user's language; any other type
//! raises Exception "Unknown Simple Message Type.".
std::string LoginNoticeText(int type);

//! Shows notice `type` and does what follows it: the connection settings
//! (0 SSL only, 6 TCP only); a disconnect before the box and a connect
//! after it, with reconnection suspended meanwhile (2 already at work); a
//! connect after the box (5 wrong registration data); a connect request
//! (8 no certificate); nothing more for the others.
void ShowLoginNotice(int type, ConnectionControl& control, IConnectionUi& ui);

//! Hands the protocol's oper 24 to ShowLoginNotice.
void InstallLoginNotices(TProtocol& protocol, ConnectionControl& control, IConnectionUi& ui);
