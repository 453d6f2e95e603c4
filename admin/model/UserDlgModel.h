#pragma once
// The user dialog without its widgets: a new user of a kind (trader,
// operator, confirming user, internet trader, broker, administrator) with
// its firm or organisation, or a user's properties: its name, the
// certificate's expiry, "SSL only", the trade library and own limits, the
// registration stamp and the ways it may connect. Exchange staff and
// administrators make users of every kind; a broker makes internet traders
// and brokers of its organisation's firms; an internet trader sees only its
// own properties. An OK that changes nothing sends nothing, and connection
// bits the dialog does not offer are kept.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AdminDialogs.h"

class TItem;
class TSessionContext;
class TUser;

class TUserDlgModel final : private IFormHandler {
public:
    //! The users of a session's market. testSystem: whether the server is a
    //! test system (internet traders and brokers may then be made without
    //! "SSL only").
    TUserDlgModel(TSessionContext& context, IFormView& view, std::function<bool()> testSystem);
    //! The same over the controls of a binding made elsewhere (every member set).
    TUserDlgModel(TSessionContext& context, IFormView& view, std::function<bool()> testSystem,
                  const TUserDlgBinding& binding);
    TUserDlgModel(const TUserDlgModel&) = delete;
    TUserDlgModel& operator=(const TUserDlgModel&) = delete;

    const TUserDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a user, or (none) a new one: 1 after OK (also when
    //! nothing had changed, or for an internet trader opening another user,
    //! who is shown nothing), 2 cancelled or the user gone meanwhile.
    int ShowModal(TItem* user);

private:
    //! A kind chosen in `UserType`.
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    //! The looks that follow the chosen kind.
    void KindChosen(TFormValues& values, TFormState& state);
    //! Whether the one who edits may give the user's firm, organisation and name.
    bool MayGiveFirm() const;
    //! Whether the one who edits may have keys made for the user.
    bool MayMakeKeys(bool isNew) const;
    //! What the form shows first of a user (none: a new one) and its choices.
    void Fill(const TUser* user, const TUser& proto, TFormValues& values, TFormLists& lists);
    //! The captions and looks of the controls for the one who edits.
    void Look(const TUser* user, TFormState& state, TFormValues& values) const;
    //! The firms and organisations a new user may be given.
    void ListChoices(TFormLists& lists);
    //! The first check that fails at OK, none when all pass.
    std::optional<TCheckFailure> Check(const TFormValues& typed);
    //! What was typed, into the controls the fields read.
    void Take(const TFormValues& typed);
    int Send(const TFormValues& typed);

    TSessionContext& context_;
    IFormView& view_;
    std::function<bool()> testSystem_;
    TTextValue nick_, pDay_, pMonth_, pYear_, reserve2_, kDay_, kMonth_, kYear_, hours_, minutes_, day_, month_,
        year_, author_, userName_;
    TCheckValue sslOnly_, dll_, chgLim_, makler_, admin_;
    std::int32_t firm_ = 0;
    std::int32_t organ_ = 0;
    TUserDlgBinding binding_;

    // The user edited (0: a new one), its kind and the type of the class
    // whose request goes out.
    std::uint32_t id_ = 0;
    int kind_ = 0;
    std::uint16_t protoType_ = 0;
    // The connection bits of the user as loaded.
    std::int32_t ways_ = 0;
    std::vector<std::uint32_t> firms_, organs_;
};

//! The bits of the connection ways the dialog offers, by box: terminal,
//! FIX, STrade, MTrade, access library.
inline constexpr std::int32_t kConnectionWays = 0x01 | 0x20 | 0x10 | 0x40 | 0x80;
