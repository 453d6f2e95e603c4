/*
 * Runs the form that creates a user or edits one. ShowModal loads the prototype, then Fill sets
 * lists and values, Look sets captions and rights, and KindChosen fits the fields to the kind of
 * user; it runs again whenever the kind changes. Check judges the input at OK, and Send writes it
 * to the bound slots through Take, sends the request and starts key generation if asked. id_ is 0
 * for a new user throughout, protoType_ holds the class to create, and firms_ and organs_ turn
 * list positions into numbers.
 */
#include "admin/model/UserDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/MarketHost.h"
#include "market/SecurityDialogs.h"
#include "market/TradingSupport.h"
#include "market/Users.h"

namespace {

// The kinds of the radio group by index, with the class a new user of the
// kind is made of.
struct TKindEntry {
    // Number of the caption in the message table.
    int caption;
    // Object type whose prototype a create request is built from.
    std::uint16_t type;
};
// The position here is the radio index, so the order must agree with the constants below and with
// the list Fill builds.
constexpr TKindEntry kKinds[] = {{598, TTradUser::Type},  {599, TOperUser::Type},  {600, TConfUser::Type},
                                 {601, TItradUser::Type}, {606, TBrokUser::Type}, {607, TAdminUser::Type}};
constexpr int kTrader = 0, kOperator = 1, kConfirming = 2, kItrader = 3, kBroker = 4, kAdministrator = 5;

// The connection boxes and their bits.
struct TWayBox {
    // Name of the check box on the form.
    const char* name;
    // The bit it stands for in a user's AccessMask.
    std::int32_t bit;
};
// Fill splits the mask into these boxes and Send puts it together again: a mask of 0x21 ticks
// cbTerminal and cbFix.
constexpr TWayBox kWays[] = {{"cbTerminal", 0x01}, {"cbFix", 0x20}, {"cbStrade", 0x10}, {"cbMtrade", 0x40},
                             {"cbAcclib", 0x80}};
// A firm's trade kinds that let its internet traders use STrade and MTrade.
constexpr std::int32_t kFirmStrade = 0x10, kFirmMtrade = 0x40;

// The captions of the message table, by control.
constexpr std::pair<const char*, int> kCaptions[] = {
    {"form", 57},          {"UserType", 597},  {"L_UserName", 611},          {"L_Firm", 60},
    {"L_Organ", 61},       {"CheckBoxGenerateKeys", 605}, {"CheckBoxSSLOnly", 604},
    {"L_PasswordSetupDate", 602}, {"L_DaysToChangePassword", 603}, {"KLabel", 608},
    {"Dll", 428},          {"ChgLim", 429},    {"Registered", 432},          {"Registrator", 433}};

// Root has no entry of its own and is shown as an operator. An unknown kind throws rather than
// showing a wrong one.
int IndexOfKind(int kind) {
    switch (kind) {
    case utRoot:
    case utOperator: return kOperator;
    case utTrader: return kTrader;
    case utConfirming: return kConfirming;
    case utBroker: return kBroker;
    case utItrader: return kItrader;
    case utAdmin: return kAdministrator;
    default: throw Exception("Wrong User Type in TUserDlg::ShowModal()");
    }
}

std::string LoginNick(const TSessionContext& context) {
    // Without a session the name is empty.
    const TSession* session = context.Session();
    return session ? session->State.LoginNick : std::string();
}

// The kind of keys the session runs on: 1 an SSL session of a user with
// keys; 0 plain, 2 without keys, 10 while a first login gets them.
int SessionKeyMode(const TSessionContext& context) {
    const TSession* session = context.Session();
    // No session counts as a plain connection, so the tests for skSsl fail.
    return session ? session->State.SessionKind : static_cast<int>(skTcp);
}

// The single buttons are named by index, such as "UserType3", which lets Look enable them one by
// one.
std::string RadioName(int index) { return "UserType" + std::to_string(index); }

// The organisation of a firm by number, none when either is not held.
const TItem* OrganOfFirm(std::uint32_t firmId) {
    // Firm number 0 means no firm and is not looked up.
    const TItem* firm = firmId ? FindItem(wtFirms, firmId) : nullptr;
    return firm ? firm->Organ() : nullptr;
}

// The password's days left: 30 less its age; "?" without a date.
std::string DaysToChangeText(std::int32_t pwdDate) {
    if (pwdDate == 0) return "?";
    try {
        // An age of 12 days gives "18"; an age of 40 gives "-10", since a password past its term
        // is not cut off at 0.
        return std::to_string(30 - DaysToServerDate(pwdDate));
    } catch (const Exception&) {
        // A date that cannot be reckoned with must not keep the form from opening.
        return "?";
    }
}

// A registration stamp as typed: both time edits empty or an hour and a
// minute; the date empty or a day of the month of the year typed.
std::optional<TCheckFailure> StampFailure(const TFormValues& typed) {
    const std::string h = typed.Text("Hours"), m = typed.Text("Minutes");
    // Filling either edit makes both subject to the check. The hour is judged first, so with 24
    // and 60 the failure points at Hours.
    if (!h.empty() || !m.empty()) {
        const std::optional<int> hour = SmallWhole(h), minute = SmallWhole(m);
        if (!hour || *hour > 23) return TCheckFailure{Str(781), "Hours", true};
        if (!minute || *minute > 59) return TCheckFailure{Str(783), "Minutes", true};
    }
    const std::string y = typed.Text("Year"), mo = typed.Text("Month"), d = typed.Text("Day");
    // One filled date edit is enough for the three to be judged together; a bad date puts the user
    // in Day whichever part is wrong.
    if ((!y.empty() || !mo.empty() || !d.empty()) && !GoodDateText(y, mo, d))
        return TCheckFailure{Str(766), "Day", true};
    return std::nullopt;
}

}  // namespace

TUserDlgModel::TUserDlgModel(TSessionContext& context, IFormView& view, std::function<bool()> testSystem)
    : context_(context), view_(view), testSystem_(std::move(testSystem)) {
    // The pointers are matched by position, so this order must follow the field order of
    // TUserDlgBinding.
    binding_ = {&nick_,  &pDay_,    &pMonth_,  &pYear_,  &sslOnly_, &reserve2_, &kDay_,     &kMonth_,
                &kYear_, &dll_,     &chgLim_,  &hours_,  &minutes_, &day_,      &month_,    &year_,
                &author_, &userName_, &makler_, &admin_, &firm_,    &organ_};
}

TUserDlgModel::TUserDlgModel(TSessionContext& context, IFormView& view, std::function<bool()> testSystem,
                             const TUserDlgBinding& binding)
    : context_(context), view_(view), testSystem_(std::move(testSystem)), binding_(binding) {
    const TUserDlgBinding& b = binding_;
    // The binding is used without further checks later on, so an incomplete one is refused at
    // once.
    if (!b.NickName || !b.PDay || !b.PMonth || !b.PYear || !b.CheckBoxSSLOnly || !b.Reserve2 || !b.KDay ||
        !b.KMonth || !b.KYear || !b.Dll || !b.ChgLim || !b.Hours || !b.Minutes || !b.Day || !b.Month || !b.Year ||
        !b.Author || !b.UserName || !b.Makler || !b.Admin || !b.FirmId || !b.OrganId)
        throw Exception("TUserDlgModel: the binding lacks a control");
}

int TUserDlgModel::ShowModal(TItem* item) {
    TUser* user = nullptr;
    if (item) {
        user = dynamic_cast<TUser*>(item);
        if (!user) throw Exception("Wrong pItem in TUserDlg::ShowModal()");
        // An internet trader sees its own properties only.
        if (IsItradUser()) {
            // For another user's properties, or with no current user held, the form is not opened
            // and the result is 1, as after OK.
            const TItem* own = CurrentUser();
            if (!own || own->ObjID != user->ObjID) return 1;
        }
    }
    id_ = user ? user->ObjID : 0;
    kind_ = user ? user->Kind() : 0;
    // A new user starts as a trader; KindChosen replaces this type as soon as it has read the
    // radio group.
    protoType_ = user ? user->ObjType() : kKinds[kTrader].type;
    auto& proto = dynamic_cast<TUser&>(LoadPrototype(protoType_, user, "Wrong Item Type in UserDlg constructor"));
    // Kept from the loaded prototype for Fill, which ticks the connection boxes from it.
    ways_ = proto.AccessMask;

    TFormValues values;
    TFormState state;
    TFormLists lists;
    // The order matters: Fill sets the kind, Look may change it for a broker, and KindChosen then
    // reads the final kind and settles the fields that depend on it.
    Fill(user, proto, values, lists);
    Look(user, state, values);
    KindChosen(values, state);
    view_.Setup(state, lists, values);
    // The focus goes to the first thing the user can set. A broker making a user goes on to the
    // ID, as its kind is already preset.
    if (!user && !IsBrokUser())
        view_.Focus("UserType");
    else if (state.Enabled("NickName"))
        view_.Focus("NickName");
    else if (state.Visible("UserName") && state.Enabled("UserName"))
        view_.Focus("UserName");
    // Check runs at OK, and a failure keeps the form going. No result means cancelled, and nothing
    // is sent.
    const std::optional<TFormValues> typed =
        RunUntilValid(view_, *this, [this](const TFormValues& values) { return Check(values); });
    return typed ? Send(*typed) : 2;
}

void TUserDlgModel::Fill(const TUser* user, const TUser& proto, TFormValues& values, TFormLists& lists) {
    const TUserDlgBinding& b = binding_;
    // Filled in the order of kKinds, so a choice in the list is an index into that table.
    for (const TKindEntry& k : kKinds) lists["UserType"].push_back(Str(k.caption));
    values.choices["UserType"] = user ? IndexOfKind(kind_) : kTrader;
    const std::pair<const char*, ITextCtl*> edits[] = {
        {"NickName", b.NickName}, {"UserName", b.UserName}, {"PDay", b.PDay}, {"PMonth", b.PMonth},
        {"PYear", b.PYear},       {"KDay", b.KDay},         {"KMonth", b.KMonth}, {"KYear", b.KYear},
        {"Hours", b.Hours},       {"Minutes", b.Minutes},   {"Day", b.Day},   {"Month", b.Month},
        {"Year", b.Year},         {"Author", b.Author}};
    // Values are read from the controls into the form by name; Take writes back only the part a
    // user may change.
    for (const auto& [name, edit] : edits) values.texts[name] = edit->Text();
    const std::pair<const char*, ICheckCtl*> checks[] = {{"CheckBoxSSLOnly", b.CheckBoxSSLOnly},
                                                         {"Dll", b.Dll},
                                                         {"ChgLim", b.ChgLim},
                                                         {"Makler", b.Makler},
                                                         {"Admin", b.Admin}};
    for (const auto& [name, check] : checks) values.checks[name] = check->Checked();
    for (const TWayBox& w : kWays) values.checks[w.name] = (ways_ & w.bit) != 0;
    // This box is a request for this run of the dialog, not a property of the user, so it starts
    // empty.
    values.checks["CheckBoxGenerateKeys"] = false;
    values.texts["DaysToChange"] = DaysToChangeText(proto.PwdDate);
    // The registrator of a new user is the one who makes it.
    if (!user) values.texts["Author"] = LoginNick(context_);

    // Both number lists are rebuilt for each run; for an existing user they stay empty.
    firms_.clear();
    organs_.clear();
    if (user) {
        // The user's own firm or organisation, as its columns name them.
        if (kind_ == utConfirming) {
            // The single entry is for display. It has no number in organs_ or firms_, which is why
            // Check and Take leave both choices alone for an existing user.
            lists["Organ"] = {ColText(user, 15)};
            values.choices["Organ"] = 0;
        } else if (kind_ != utRoot && kind_ != utOperator && kind_ != utAdmin) {
            lists["Firm"] = {ColText(user, 14)};
            values.choices["Firm"] = 0;
        }
    } else {
        ListChoices(lists);
        // Nothing is preselected, so Check can tell when a kind that needs a firm or organisation
        // was given none.
        values.choices["Firm"] = -1;
        values.choices["Organ"] = -1;
    }
}

void TUserDlgModel::Look(const TUser* user, TFormState& state, TFormValues& values) const {
    for (const auto& [name, text] : kCaptions) state.SetCaption(name, Str(text));
    state.SetCaption("L_NickName", "ID:");
    state.SetCaption("Admin", Lang("Администратор брокера", "Broker administrator"));
    state.SetCaption("Makler", Lang("Маклер биржи", "Exchange dealer"));
    state.SetCaption("lblHint1", Lang("STrade: фирме нужен договор с сервисной компанией",
                                      "STrade: the firm needs a contract with a service company"));
    state.SetCaption("lblHint2", Lang("MTrade: фирме нужен договор с сервисной компанией",
                                      "MTrade: the firm needs a contract with a service company"));
    const bool staff = IsRootOrOper();
    const bool broker = IsBrokUser();
    // The ID and the kind can be set only while the user is being made.
    state.Enable("NickName", !user);
    state.Enable("UserType", !user);
    if (!user && broker) {
        // A broker makes internet traders and brokers only.
        values.choices["UserType"] = kItrader;
        for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i)
            state.Enable(RadioName(i), i == kItrader || i == kBroker);
    }
    for (const char* name : {"PDay", "PMonth", "PYear", "DaysToChange"}) state.Enable(name, false);
    for (const char* name : {"KDay", "KMonth", "KYear"}) state.Enable(name, staff);
    // The registrator is the server's record of who made the user; a change
    // never carries it.
    state.Enable("Author", false);

    // The ways to connect: staff and administrators set them all; a broker
    // STrade and MTrade of the users of its organisation.
    const bool waysAll = staff || IsAdminUser();
    // A user still being made counts as one of the broker's own organisation.
    const bool brokersWays = broker && (!user || user->SameOrganAs(context_.MarketHost().UserFirmId()));
    for (const TWayBox& w : kWays)
        state.Enable(w.name, waysAll || (brokersWays && (w.bit == 0x10 || w.bit == 0x40)));
    state.Show("lblHint1", false);
    state.Show("lblHint2", false);
    // Runs after the rights above and narrows them, for staff as well. With trade kinds 0x10,
    // cbStrade keeps its state while cbMtrade is locked and its hint shown. A firm that is not
    // held counts as 0, so both are locked.
    if (user && kind_ == utItrader) {
        // An internet trader's firm must have the contract for each of them.
        const auto* firm = dynamic_cast<const TFirm*>(user->Firm());
        const std::int32_t kinds = firm ? firm->TradeKinds : 0;
        if (!(kinds & kFirmStrade)) {
            // Only the box is locked; its tick stays and Send still counts it.
            state.Enable("cbStrade", false);
            state.Show("lblHint1", true);
        }
        if (!(kinds & kFirmMtrade)) {
            state.Enable("cbMtrade", false);
            state.Show("lblHint2", true);
        }
    }
}

// Each name goes into a visible list together with its number in firms_ or organs_, so an entry
// skipped in one must be skipped in the other. The caller clears the number lists first.
void TUserDlgModel::ListChoices(TFormLists& lists) {
    lists["Firm"].clear();
    lists["Organ"].clear();
    // Staff and administrators give any firm; a broker the other firms of
    // its own firm's organisation.
    const bool broker = IsBrokUser();
    const std::uint32_t ownFirm = context_.MarketHost().UserFirmId();
    const TItem* ownOrgan = OrganOfFirm(ownFirm);
    if (TItemGroup* firms = FindGroup(gidFirms))
        for (TItem* firm : firms->Items()) {
            const std::string nick = ColText(firm, 2);
            if (nick.empty()) continue;
            if (broker) {
                const TItem* organ = firm->Organ();
                const bool sameOrgan = organ && ownOrgan && organ->ObjID == ownOrgan->ObjID;
                // If either organisation is unknown they do not count as the same, so a broker
                // whose own organisation is not held is offered no firm.
                if (firm->ObjID == ownFirm || !sameOrgan) continue;
            }
            firms_.push_back(firm->ObjID);
            lists["Firm"].push_back(nick);
        }
    // The organisations are not narrowed for a broker, unlike the firms.
    if (TItemGroup* organs = FindGroup(gidOrgans))
        for (TItem* organ : organs->Items()) {
            const std::string name = ColText(organ, 2);
            if (name.empty()) continue;
            organs_.push_back(organ->ObjID);
            lists["Organ"].push_back(name);
        }
}

void TUserDlgModel::Changed(const std::string& name, TFormValues& values, TFormState& state) {
    if (name == "UserType") KindChosen(values, state);
}

// Fits the form to the chosen kind, both before it opens and after each change. It sets every
// dependent field afresh, so nothing shown for an earlier kind is left over.
void TUserDlgModel::KindChosen(TFormValues& values, TFormState& state) {
    const bool isNew = id_ == 0;
    const int index = values.Choice("UserType");
    // Send creates the user from this type. An existing user keeps its own, and an index outside
    // the table leaves the type as it was.
    if (isNew && index >= 0 && index < static_cast<int>(std::size(kKinds))) protoType_ = kKinds[index].type;

    const bool permitted = MayGiveFirm();
    // A tick made under another kind must not carry over.
    values.checks["CheckBoxGenerateKeys"] = false;
    // Only a new user's flag is reset; an existing one keeps the stored value.
    if (isNew) values.checks["CheckBoxSSLOnly"] = false;
    state.Enable("CheckBoxSSLOnly", true);
    // Keys are made for a user where the session itself runs on keys of the
    // first kind; a broker administrator makes them for the users of its
    // organisation.
    const bool keyKind1 = SessionKeyMode(context_) == skSsl;
    // The general rule; for a new internet trader or broker it is overruled further down, so that
    // block must come later.
    state.Enable("CheckBoxGenerateKeys", MayMakeKeys(isNew));
    // A new user has no password date yet, so these fields are hidden.
    for (const char* name : {"L_PasswordSetupDate", "L_DaysToChangePassword", "PDay", "PMonth", "PYear",
                             "DaysToChange"})
        state.Show(name, !isNew);

    // Traders and brokers belong to a firm, confirming users to an organisation, and operators and
    // administrators to neither; the name is shown with either of the first two.
    const bool firm = index == kTrader || index == kItrader || index == kBroker;
    const bool organ = index == kConfirming;
    const bool name = firm || organ;
    if (index == kItrader || index == kBroker) {
        // Internet traders and brokers are "SSL only" but on a test system.
        state.Enable("CheckBoxSSLOnly", testSystem_());
        if (isNew) {
            // A new one gets keys at once where the staff make them.
            values.checks["CheckBoxSSLOnly"] = true;
            values.checks["CheckBoxGenerateKeys"] = keyKind1 && !IsBrokUser();
            // The user cannot alter this box: whether keys are made follows from who is creating
            // the user.
            state.Enable("CheckBoxGenerateKeys", false);
        }
    }
    for (const char* control : {"L_Firm", "Firm"}) {
        state.Show(control, firm);
        state.Enable(control, firm && permitted);
    }
    for (const char* control : {"L_Organ", "Organ"}) {
        state.Show(control, organ);
        state.Enable(control, organ && permitted);
    }
    for (const char* control : {"L_UserName", "UserName"}) {
        state.Show(control, name);
        state.Enable(control, name && permitted);
    }
    // Each of these flags has meaning for one kind only, so it is hidden for the rest; who may set
    // it is a separate question.
    state.Show("Admin", index == kBroker);
    state.Enable("Admin", IsRootOrOper());
    state.Show("Makler", index == kOperator);
    state.Enable("Makler", IsRootUser());
}

bool TUserDlgModel::MayGiveFirm() const {
    // Who may give the firm, organisation and name: staff, administrators
    // and brokers, a broker only for a firm of its clients.
    if (!IsBrokUser() || *binding_.FirmId == 0) return MayMakeUsers();
    // The firm is the one in the bound slot, not the one picked in the list. If it is no longer
    // held the answer is no.
    const auto* firm = dynamic_cast<const IFirmItem*>(FindItem(wtFirms, static_cast<std::uint32_t>(*binding_.FirmId)));
    return firm && firm->BrokerFirmId() == context_.MarketHost().UserFirmId();
}

bool TUserDlgModel::MayMakeKeys(bool isNew) const {
    // Staff and administrators depend on the session alone, the same for new and existing users.
    if (IsRootOrOper() || IsAdminUser()) return SessionKeyMode(context_) == skSsl;
    // A broker administrator's right is judged by the user's organisation, so it needs a user
    // already held and ends here for a new one.
    if (!IsBrokUser() || !IsBrokAdmin() || isNew) return false;
    const auto* user = dynamic_cast<const TUser*>(FindItem(wtUsers, id_));
    return user && user->SameOrganAs(context_.MarketHost().UserFirmId());
}

std::optional<TCheckFailure> TUserDlgModel::Check(const TFormValues& typed) {
    const std::string y = typed.Text("KYear"), m = typed.Text("KMonth"), d = typed.Text("KDay");
    // Three empty edits mean no key date and pass; one filled edit has the whole date checked.
    if (!y.empty() || !m.empty() || !d.empty()) {
        bool externOrder = false;
        // The check shows its own message; the form comes back as it was.
        if (BadDateEdits(y, m, d, context_.TradeDate(), externOrder, false)) return TCheckFailure{"", "", false};
    }
    if (auto failure = StampFailure(typed)) return failure;
    // The list choices below matter for a new user only. An existing one has empty number lists
    // and would fail on them.
    if (id_ != 0) return std::nullopt;
    const int index = typed.Choice("UserType");
    const bool firm = index == kTrader || index == kItrader || index == kBroker;
    // The index is tested against the number list, which catches both no choice (-1) and a
    // position beyond its end.
    if (firm && (typed.Choice("Firm") < 0 || typed.Choice("Firm") >= static_cast<int>(firms_.size())))
        return TCheckFailure{Str(741), "Firm", false};
    if (index == kConfirming && (typed.Choice("Organ") < 0 || typed.Choice("Organ") >= static_cast<int>(organs_.size())))
        return TCheckFailure{Str(742), "Organ", false};
    return std::nullopt;
}

// Writes the input into the bound slots the request is built from. It trusts Check to have run on
// the same values.
void TUserDlgModel::Take(const TFormValues& typed) {
    const TUserDlgBinding& b = binding_;
    // ID, registrator, firm and organisation are written at creation only. A list without a choice
    // gives number 0.
    if (id_ == 0) {
        b.NickName->SetText(typed.Text("NickName"));
        b.Author->SetText(LoginNick(context_));
        const int firm = typed.Choice("Firm"), organ = typed.Choice("Organ");
        *b.FirmId = firm >= 0 && firm < static_cast<int>(firms_.size())
                        ? static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firm)])
                        : 0;
        *b.OrganId = organ >= 0 && organ < static_cast<int>(organs_.size())
                         ? static_cast<std::int32_t>(organs_[static_cast<std::size_t>(organ)])
                         : 0;
    }
    // The password date is missing here because the form only shows it.
    const std::pair<const char*, ITextCtl*> edits[] = {{"UserName", b.UserName}, {"KDay", b.KDay},
                                                       {"KMonth", b.KMonth},     {"KYear", b.KYear},
                                                       {"Hours", b.Hours},       {"Minutes", b.Minutes},
                                                       {"Day", b.Day},           {"Month", b.Month},
                                                       {"Year", b.Year}};
    for (const auto& [name, edit] : edits) edit->SetText(typed.Text(name));
    const std::pair<const char*, ICheckCtl*> checks[] = {{"CheckBoxSSLOnly", b.CheckBoxSSLOnly},
                                                         {"Dll", b.Dll},
                                                         {"ChgLim", b.ChgLim},
                                                         {"Makler", b.Makler},
                                                         {"Admin", b.Admin}};
    for (const auto& [name, check] : checks) check->SetChecked(typed.Checked(name));
}

int TUserDlgModel::Send(const TFormValues& typed) {
    Take(typed);
    std::int32_t ways = 0;
    // Locked boxes are counted too, so a way the user may not change keeps the tick it was loaded
    // with.
    for (const TWayBox& w : kWays)
        if (typed.Checked(w.name)) ways |= w.bit;
    const std::string nick = typed.Text("NickName");
    // Keys are made only when both boxes are ticked; a request left ticked without "SSL only" is
    // ignored.
    const bool keys = typed.Checked("CheckBoxSSLOnly") && typed.Checked("CheckBoxGenerateKeys");
    if (id_ == 0) {
        // The connection bits go out of their slot: set right before the
        // request is built.
        StatusLong[1] = ways;
        const int result = SendCreate(protoType_, FindGroup(gidUsers));
        // Keys wait for a result of 1, so a create that did not go through leaves none behind.
        if (result == 1 && keys) context_.SecurityDialogs().GenerateKeys(nick);
        return result;
    }
    // The user may have gone while the form was open; the result is then the same as for a cancel.
    auto* found = dynamic_cast<TUser*>(FindAgain(wtUsers, id_));
    if (!found) return 2;
    // Bits the dialog does not offer stay as the server holds them.
    StatusLong[1] = (found->AccessMask & ~kConnectionWays) | ways;
    // The stored ID is copied before the change goes out, so the key step does not depend on the
    // item afterwards.
    const std::string owner = found->NickName;
    if (HasChangeToSend(*found)) SendChange(*found);
    // Keys are made even when no property changed and no change was sent.
    if (keys) context_.SecurityDialogs().GenerateKeys(owner);
    return 1;
}
