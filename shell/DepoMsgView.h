#pragma once
// The view of a depository message that its Properties open: the message
// beside its counterpart and the processing notes. The message's text and
// comment fields are bound to the view's memos, which the item fills before
// asking for the view.
#include <memory>

#include "market/AdminDialogs.h"
#include "ui/QtControls.h"

class TDepoMsgDlg;
class TItem;

class TDepoMsgView {
public:
    TDepoMsgView();
    ~TDepoMsgView();
    TDepoMsgView(const TDepoMsgView&) = delete;
    TDepoMsgView& operator=(const TDepoMsgView&) = delete;

    //! The memos the message's fields are bound to.
    const TDepoMsgDlgBinding& Binding() const { return binding_; }
    //! Shows the message (a depository message; anything else is ignored)
    //! and its counterpart, modally.
    void Show(TItem& message);
    TDepoMsgDlg& Form() { return *form_; }

private:
    std::unique_ptr<TDepoMsgDlg> form_;
    QtMemoCtl commentText_, commentText2_, inText_, inText2_;
    TDepoMsgDlgBinding binding_;
};
