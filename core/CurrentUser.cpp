/*
 * Finds the logged-in user's items by matching the ids and nick of the session state against the
 * session's root groups. The free functions start from CurrentSession and have a fixed answer when
 * there is none. TCurrentUser remembers the user item's number between calls, while firm and
 * organisation are searched anew each time. The fizik flag is read from a copy in the session,
 * which LoadFirmFizikFlag refreshes.
 */
#include "core/CurrentUser.h"

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "core/UserKind.h"
#include "platform/CodePage.h"

TCurrentUser::TCurrentUser(const TSessionState& state, const TRootGroups& roots) : state_(state), roots_(roots) {}

TItem* TCurrentUser::User() const {
    const int at = roots_.IndexOf(gidUsers);
    const TItemGroup* users = at < 0 ? nullptr : roots_.Group(at);
    if (!users) return nullptr;
    // Asked for every order and deal read: the group is walked only when
    // it changed (an item came, went or was read) or the nick did.
    if (!known_ || group_ != users || changes_ != users->Changes() || nick_ != state_.LoginNick) {
        const TItem* user = roots_.FindUserByNick(state_.LoginNick);
        objId_ = user ? user->ObjID : 0;
        group_ = users;
        changes_ = users->Changes();
        nick_ = state_.LoginNick;
        known_ = true;
    }
    // The cache holds a number, not a pointer, so the item is taken from the group as it is now. A
    // failed search is cached too, as 0, and not repeated until the group, its count or the nick
    // changes.
    return objId_ ? users->FindById(objId_) : nullptr;
}

void TCurrentUser::Forget() const {
    known_ = false;
    group_ = nullptr;
    objId_ = 0;
}

namespace {

const IUserFlags* Flags() {
    const TItem* user = CurrentUser();
    return dynamic_cast<const IUserFlags*>(user);
}

std::string CodeOf(const TItem* item) {
    const auto* code = dynamic_cast<const IFirmCode*>(item);
    return code ? code->FirmCode() : std::string();
}

}  // namespace

TItem* CurrentUser() {
    const TSession* session = CurrentSession();
    return session ? session->User.User() : nullptr;
}

TItem* CurrentFirm() {
    const TSession* session = CurrentSession();
    return session ? session->RootGroups.FindFirm(session->State.UserFirmId) : nullptr;
}

TItem* CurrentOrgan() {
    const TSession* session = CurrentSession();
    return session ? session->RootGroups.FindOrgan(session->State.UserOrganId) : nullptr;
}

std::string CurrentFirmCode() {
    if (const TItem* firm = CurrentFirm()) return CodeOf(firm);
    if (const TItem* organ = CurrentOrgan()) return CodeOf(organ);
    return {};
}

std::string PaddedFirmCode() {
    std::string code = CurrentFirmCode();
    size_t characters = 0;
    // Counts characters, not bytes, so a Cyrillic letter counts once: a code of three letters gets
    // two underscores, one of five or more none.
    for (size_t pos = 0; pos < code.size(); ++characters) NextCodePoint(code, pos);
    for (; characters < 5; ++characters) code += '_';
    return code;
}

bool IsDllUser() {
    const TItem* user = CurrentUser();
    // A missing user item, or one without IUserFlags, means yes here, but no in the two tests
    // below.
    if (!user) return true;
    const auto* flags = dynamic_cast<const IUserFlags*>(user);
    return !flags || flags->DllFlag();
}

bool IsBrokAdmin() {
    if (UserType() != utBroker) return false;
    const IUserFlags* flags = Flags();
    return flags && flags->AdminFlag();
}

bool IsOperMakler() {
    if (UserType() != utOperator) return false;
    const IUserFlags* flags = Flags();
    return flags && flags->MaklerFlag();
}

void LoadFirmFizikFlag() {
    TSession* session = CurrentSession();
    // Each early return leaves the previous copy in place, so FirmFizikFlag goes on giving the
    // last value loaded.
    if (!session || session->Refresh.FirstUpdatePending()) return;
    if (IsRootUser() || IsRootOrOper() || IsRootOrConf()) return;
    const auto* firm = dynamic_cast<const IFirmCode*>(session->RootGroups.FindFirm(session->State.UserFirmId));
    if (firm) session->FirmFizikFlag = firm->FizikFlag();
}

bool FirmFizikFlag() {
    const TSession* session = CurrentSession();
    return session ? session->FirmFizikFlag : true;
}
