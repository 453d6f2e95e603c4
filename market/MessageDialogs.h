#pragma once
// Text messages between users as the message, user and firm classes see
// them: the controls of the message dialog that the message descriptors bind
// to, and the calls that open the dialog and show received messages. The
// program installs the users' messages as their provider before the field
// lists are built (TItemReg::DefineAllOptions); tests install fakes.
//
// A control left out (nullptr) makes its descriptor read the field from the
// server and never send it.
#include <cstdint>
#include <string>

#include "core/Controls.h"

//! The message dialog: the kind of addressee, the marks, the eight pieces of
//! the text, the subtype, the nick and the obligatory mark.
struct TMsgDlgBinding {
    IRadioCtl* Type = nullptr;
    ICheckCtl* Modal = nullptr;
    ICheckCtl* Critical = nullptr;
    IMemoCtl* Text[8] = {};
    IRadioCtl* Type1 = nullptr;
    ITextCtl* NickName = nullptr;
    ICheckCtl* Certain = nullptr;
};

//! Text messages between users.
class IMessageDialogs {
public:
    virtual ~IMessageDialogs() = default;
    //! The controls the message descriptors bind to; read once, when the
    //! field lists are built.
    virtual const TMsgDlgBinding& MsgDlg() const = 0;
    //! The message dialog for a new message to a nick (a user's nick for
    //! type 0, a firm's for type 1, none for type 2).
    virtual void ShowMsgDlg(const std::string& nick, int type) = 0;
    //! Shows a received message by its number once the letter that brought
    //! it is done; behind the one shown, in order, when the dialog is busy.
    virtual void ShowRcvdMsg(std::uint32_t id) = 0;
    //! A received message joined its group: the system record of a server
    //! notice and the sound of a new message.
    virtual void MessageArrived(std::uint32_t id) = 0;
};

// The provider of the context in force. While none is installed (in tests
// that do not ask for it), the binding has no controls and opening the
// dialog raises an Exception naming the feature.
IMessageDialogs& MessageDialogs();
