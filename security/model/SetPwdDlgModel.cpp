/*
 * Takes a new password, typed in the form or handed over in the call, to a change request for the
 * server. ShowModal loads a working copy of the user into the controls the binding names, Digest
 * overwrites the two digest words there, and Send asks the copy which fields now differ. The order
 * matters: loading after Digest would put the old words back. The binding's digest words and
 * history are the state these steps share, while the item given to SetUser is only read.
 */
#include "security/model/SetPwdDlgModel.h"

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/FlagScope.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/PasswordRules.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "market/Users.h"

namespace {

// The kinds whose password the dialog sets: operator, trader, confirming
// user, administrator, internet trader and broker. Root's is not.
bool SettableKind(std::uint16_t type) {
    switch (type) {
    case TOperUser::Type:
    case TTradUser::Type:
    case TConfUser::Type:
    case TAdminUser::Type:
    case TItradUser::Type:
    case TBrokUser::Type: return true;
    default: return false;
    }
}

}  // namespace

std::string SetPwdCaption(const std::string& nick) {
    return Lang("Новый пароль для пользователя ", "New password for User ") + nick;
}

TSetPwdDlgModel::TSetPwdDlgModel(ISetPwdDlgView& view, std::function<bool()> testSystem)
    : view_(view), testSystem_(std::move(testSystem)) {
    // These pointers lead into this object, so a copy of the model would still write to the first
    // one's words and history.
    binding_.DigestLo = &digestWord1_;
    binding_.DigestHi = &digestWord2_;
    binding_.passStore = &passStore_;
}

TSetPwdDlgModel::TSetPwdDlgModel(ISetPwdDlgView& view, std::function<bool()> testSystem,
                                 const TSetPwdDlgBinding& binding)
    : view_(view), testSystem_(std::move(testSystem)), binding_(binding) {
    // Refused at construction, since Digest, Acceptable and TakeChange use these pointers without
    // a check.
    if (!binding_.DigestLo || !binding_.DigestHi || !binding_.passStore)
        throw Exception("TSetPwdDlgModel: the binding lacks a control");
}

int TSetPwdDlgModel::ShowModal(TSetPwdCall& call) {
    const TFlagScope open(open_);
    view_.Prepare(std::string(), call.oldMode);
    if (!pwdUser_ || !SettableKind(pwdUser_->ObjType())) return NothingDone;
    auto* proto = dynamic_cast<TUser*>(TItemReg::Prototype(pwdUser_->ObjType()));
    if (!proto) throw Exception("Wrong Item Type in UserDlg constructor");
    // The kind's prototype serves as the working copy. Without this load the controls would still
    // hold the digest and history of an earlier run.
    proto->CopyFrom(pwdUser_);
    proto->ItemToControls();
    view_.Prepare(SetPwdCaption(proto->NickName), call.oldMode);
    return Run(*proto, call);
}

bool TSetPwdDlgModel::Digest(const std::string& password) {
    uint32_t first = 0, second = 0;
    if (!PasswordDigest(password, first, second)) return false;
    *binding_.DigestLo = static_cast<std::int32_t>(first);
    *binding_.DigestHi = static_cast<std::int32_t>(second);
    return true;
}

// A password refused by Acceptable or found in the history opens the form again; a wrong old
// password, or one equal to the new, ends the run.
int TSetPwdDlgModel::Run(TUser& proto, TSetPwdCall& call) {
    if (call.direct) return RunDirect(proto, call);
    for (;;) {
        if (view_.Exec() != 1) return Cancelled;
        const std::string entered = view_.Entered();
        if (!Acceptable(entered)) continue;
        if (call.oldMode) {
            const std::optional<int> changed = TakeChange(entered, call);
            if (!changed) continue;
            if (*changed == Cancelled) return Cancelled;
        }
        return Send(proto, call);
    }
}

int TSetPwdDlgModel::RunDirect(TUser& proto, TSetPwdCall& call) {
    // No form: the password was chosen earlier, under the rules. An empty
    // one would make every login with no password work.
    if (call.newPassword.empty()) {
        WriteLog("Пароль для " + proto.NickName + " не задан: запрос на изменение не отправлен");
        return Cancelled;
    }
    if (!Digest(call.newPassword)) {
        MsgBox(PasswordCharsetError(), "");
        return Cancelled;
    }
    return Send(proto, call);
}

bool TSetPwdDlgModel::Acceptable(const std::string& entered) {
    if (entered != view_.Confirmed()) {
        MsgBox(Str(579), "");
        return false;
    }
    // True means that a rule was broken, and the check has then shown its own message.
    if (CheckPasswordRules(entered, testSystem_())) return false;
    if (!Digest(entered)) {
        MsgBox(PasswordCharsetError(), "");
        return false;
    }
    // Digest has just filled both words, and one zero is enough to refuse: 0 and 25 is turned down
    // like 0 and 0.
    if (*binding_.DigestLo == 0 || *binding_.DigestHi == 0) {
        MsgBox(Lang("Введенный пароль уже используется", "Entered password already used"), "");
        return false;
    }
    return true;
}

std::optional<int> TSetPwdDlgModel::TakeChange(const std::string& entered, TSetPwdCall& call) {
    const std::string old = view_.Old();
    if (old != call.current) {
        MsgBox(Str(578), "");
        return Cancelled;
    }
    if (old == entered) {
        AppMsgBox(Lang("Старый и новый пароли совпадают!", "Old and new passwords are equal!"), "", MB_OK);
        return Cancelled;
    }
    call.newPassword = entered;
    // The words are kept signed but looked up unsigned: a stored -1 goes to the history as
    // 4294967295.
    const auto w1 = static_cast<uint32_t>(*binding_.DigestLo), w2 = static_cast<uint32_t>(*binding_.DigestHi);
    const std::string history = binding_.passStore->Text();
    if (PasswordHistoryHas(history, w1, w2)) {
        MsgBox(Lang("запрещена смена пароля на пароль, использованный пользователем в течение предыдущих 12 "
                    "месяцев",
                    "Entered password has been used within previous 12 months"),
               "");
        return std::nullopt;
    }
    // Written only after the lookup, so a password refused for reuse leaves the history as it was.
    binding_.passStore->SetText(PasswordHistoryAdd(history, w1, w2));
    return 1;
}

int TSetPwdDlgModel::Send(TUser& proto, TSetPwdCall& call) {
    TChangeRequest request;
    request.setPassword = true;
    request.answered = call.answered;
    TMask changed;
    proto.ChangedMask(changed);
    if (changed.IsEmpty()) {
        // The password is the one set already: nothing to send, and nothing
        // wrong with that.
        WriteLog("Пароль для " + proto.NickName + " не изменился");
        // No request goes out, so no server answer can run the callback later; it is told of
        // success here, before ShowModal returns.
        if (call.answered) call.answered(true);
        return Sent;
    }
    SendChange(proto, request);
    WriteLog("Отправлен запрос на изменение пароля для " + proto.NickName);
    return Sent;
}
