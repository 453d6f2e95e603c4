#pragma once
// The logged-in user's own items: the user item, the firm or organisation and
// their codes, and the tests that need the user item (trade-library user,
// broker administrator, operator with the broker mark). IsDllUser is asked
// for every order or deal read, so the user item is found by number once and
// looked for again only when the users' group has changed.
#include <cstdint>
#include <string>

class TItem;
class TItemGroup;
class TRootGroups;
struct TSessionState;

//! What these lookups read of a user item; the user classes implement it.
class IUserFlags {
public:
    virtual ~IUserFlags() = default;
    //! The trade library is served for the user.
    virtual bool DllFlag() const = 0;
    //! A broker with the administrator mark.
    virtual bool AdminFlag() const = 0;
    //! An operator with the broker ("Makler") mark.
    virtual bool MaklerFlag() const = 0;
};

//! What these lookups read of a firm or an organisation item.
class IFirmCode {
public:
    virtual ~IFirmCode() = default;
    virtual std::string FirmCode() const = 0;
    //! The firm's "Fizik" flag (false for organisations).
    virtual bool FizikFlag() const = 0;
};

//! The logged-in user's item, cached by its number and the users' group's
//! change count.
class TCurrentUser {
public:
    TCurrentUser(const TSessionState& state, const TRootGroups& roots);
    TCurrentUser(const TCurrentUser&) = delete;
    TCurrentUser& operator=(const TCurrentUser&) = delete;

    //! The user of group 5 whose nick is the login nick, or null.
    TItem* User() const;
    //! Forgets what was found (logout, a new login nick).
    void Forget() const;

private:
    const TSessionState& state_;
    const TRootGroups& roots_;
    // The answer of the last walk, valid while the users' group, its change
    // count and the nick are the same.
    mutable const TItemGroup* group_ = nullptr;
    mutable uint64_t changes_ = 0;
    mutable std::string nick_;
    mutable uint32_t objId_ = 0;  // 0: not found
    mutable bool known_ = false;
};

//! The logged-in user's user item, null when it has not arrived.
TItem* CurrentUser();
//! The firm of the login answer's firm id, null when none.
TItem* CurrentFirm();
//! The organisation of the login answer's organisation id, null when none.
TItem* CurrentOrgan();
//! The code of the current firm, else of the current organisation, else "".
std::string CurrentFirmCode();
//! CurrentFirmCode padded with "_" to at least five characters.
std::string PaddedFirmCode();
//! The user item's trade-library flag; true while the user item is not found.
bool IsDllUser();
//! A broker whose user item carries the administrator mark.
bool IsBrokAdmin();
//! An operator whose user item carries the broker mark.
bool IsOperMakler();
//! Copies the user's firm's "Fizik" flag into FirmFizikFlag: not while the
//! first full update is pending, not for root, operators and confirming
//! users, and not when the firm is not found.
void LoadFirmFizikFlag();
//! The copy of the firm's "Fizik" flag; true at start, kept across logins.
bool FirmFizikFlag();
