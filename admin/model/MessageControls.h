#pragma once
// The controls of the message dialog that the message descriptors bind: the
// kind of addressee, the marks, the eight pieces of the text, the subtype,
// the nick and the obligatory mark. Plain values, so that a text goes out
// in its pieces exactly as cut, whoever sends it (the dialog, or the notice
// to all users of the emergency stop).
#include "admin/model/ValueControls.h"
#include "market/MessageDialogs.h"

class TMessageControls {
public:
    TMessageControls();
    TMessageControls(const TMessageControls&) = delete;
    TMessageControls& operator=(const TMessageControls&) = delete;

    //! The binding the message classes read when their lists are built.
    const TMsgDlgBinding& Binding() const { return binding_; }

    TRadioValue Type{3};
    TCheckValue Modal;
    TCheckValue Critical;
    TMemoValue Text[8];
    TRadioValue Type1{8};
    TTextValue NickName;
    TCheckValue Certain;

private:
    TMsgDlgBinding binding_;
};
