/*
 * Copies a message and its counterpart into plain DepoMessage values and shows them in a dialog
 * that lives as long as this object.
 */
#include "shell/DepoMsgView.h"

#include <vector>

#include "market/Currency.h"
#include "shell/AboutForms.h"

namespace {

// The two stored text parts are joined into one, with nothing between them.
DepoMessage Shown(const TDepoMsg& message) {
    return {message.ObjID, message.Outgoing != 0, message.Text1 + message.Text2, message.Reference,
            message.PairReference};
}

}  // namespace

// form_ is declared first, because the controls wrap its memos and binding_ points to the
// controls.
TDepoMsgView::TDepoMsgView()
    : form_(std::make_unique<TDepoMsgDlg>()),
      commentText_(form_->commentText),
      commentText2_(form_->commentText2),
      inText_(form_->inText),
      inText2_(form_->inText2),
      binding_{&commentText_, &commentText2_, &inText_, &inText2_} {}

TDepoMsgView::~TDepoMsgView() = default;

void TDepoMsgView::Show(TItem& item) {
    const auto* message = dynamic_cast<const TDepoMsg*>(&item);
    if (!message) return;
    // Holds one entry, or stays empty when the message has no pair.
    std::vector<DepoMessage> counterpart;
    if (const TDepoMsg* pair = message->Pair()) counterpart.push_back(Shown(*pair));
    // The result is not used: the view changes nothing.
    form_->ShowModal(Shown(*message), counterpart);
}
