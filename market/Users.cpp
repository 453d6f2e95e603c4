/*
 * Binds the fields of the user classes to options and dialog controls, shows them as columns, and
 * decides what the logged-in user may do with each row. The kinds build on TUser: a derived
 * DefineOptions or DefineColumns runs its base first and then adds its own entries. Reading a
 * user, or destroying one that has a group, tells the market host that the users changed. Commands
 * are numbered: ActName gives a number its caption or withholds it, and DoAction carries it out,
 * mostly through the dialogs.
 */
#include "market/Users.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "core/Option.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"
#include "market/MarketHost.h"
#include "market/MessageDialogs.h"
#include "market/SecurityDialogs.h"

using namespace fieldflags;

namespace {

//! Columns that staff and administrators see.
constexpr std::uint32_t StaffColumns = 155;
// The display code for the full name of traders, brokers and internet traders; confirming users
// have the same column 24 under another code.
constexpr std::uint32_t NameColumn = 191;

//! The id of the root group of firms.
constexpr std::uint32_t FirmsGid = 4;


}  // namespace

TUser::TUser(TOpList* options) : TItem(options) {}

// Code 3 is the nick's column in DefineColumns; change both together.
TUser::TUser(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) { SetSortCol(3); }

TUser::~TUser() {
    // The derived part is already gone here and Kind is pure in TUser, so whatever reacts to this
    // call must not ask the dying user for its kind. A user without a group goes unannounced.
    if (Group()) MarketHost().UsersChanged();
}

// These three are the answers for kinds that have no firm or full name; the derived classes
// override what they can answer.
bool TUser::SameOrganAs(std::uint32_t) const { return false; }
std::string TUser::PersonName() const { return {}; }
std::uint32_t TUser::FirmId() const { return 0; }

void TUser::DefineOptions() {
    TItem::DefineOptions();
    const TUserDlgBinding& d = AdminDialogs().UserDlg();
    const TSetPwdDlgBinding& p = SecurityDialogs().SetPwdDlg();
    TOpList& list = *Options();
    list.Emplace<TGIDOption>(&TUser::RightsGroupId, &TUser::RightsGroup, wtRights, f2);
    list.Emplace<TStrOption>(&TUser::NickName, 10, d.NickName, f3);
    // The digest halves, like PassStore below, are tied to the controls of the password dialog,
    // while the other bound fields use the user dialog.
    list.Emplace<TIDOption>(&TUser::PwdDigestLo, p.DigestLo, f14);
    list.Emplace<TIDOption>(&TUser::PwdDigestHi, p.DigestHi, f14);
    list.Emplace<TUINTOption>(&TUser::IPAddress, nullptr, f10);
    list.Emplace<TCharOption>(&TUser::UserState, nullptr, f15);
    // One date is spread over three controls. ExtendPassword writes to these same three, so a
    // change of binding here must be made there too.
    list.Emplace<TDateOption>(&TUser::PwdDate, d.PYear, d.PMonth, d.PDay, f31);
    list.Emplace<TBoolOption>(&TUser::SSLOnly, d.CheckBoxSSLOnly, f31);
    list.Emplace<TStrOption>(&TUser::SertSn, 10, nullptr, f10);
    list.Emplace<TStrOption>(&TUser::PassStore, 0, p.passStore, f14);
    list.Emplace<TStrOption>(&TUser::Reserve2, 30, d.Reserve2, f6);
    list.Emplace<TBoolOption>(&TUser::PwdActive, nullptr, f10);
    list.Emplace<TDateOption>(&TUser::QualDate, d.KYear, d.KMonth, d.KDay, f15);
    list.Emplace<TBoolOption>(&TUser::Dll, d.Dll, f15);
    list.Emplace<TFix4Option>(&TUser::Speed, nullptr, f10);
    list.Emplace<TFix4Option>(&TUser::ResponseTime, nullptr, f10);
    list.Emplace<TBoolOption>(&TUser::ChgLim, d.ChgLim, f15);
    list.Emplace<TTimeOption>(&TUser::RegTime, d.Hours, d.Minutes, f15);
    list.Emplace<TDateOption>(&TUser::RegDate, d.Year, d.Month, d.Day, f15);
    list.Emplace<TStrOption>(&TUser::Author, 10, d.Author, f3);
    list.Emplace<TLongStatusOption>(&TUser::AccessMask, 1, f15);
}

void TUser::DefineColumns() {
    AddCol(std::make_unique<TStrColumn>(3, ColShowAlways, &NickName, 10));
    AddCol(std::make_unique<TIPAddrColumn>(36, StaffColumns, &IPAddress));
    // The state indexes the text: 0 shows D, 1 shows L, 2 shows R and 3 shows the question mark.
    AddCol(std::make_unique<TCharColumn>(57, ColShowAlways, "DLR?", &UserState));
    AddCol(std::make_unique<TDateColumn>(196, StaffColumns, &PwdDate));
    AddCol(std::make_unique<TBoolColumn>(197, StaffColumns, "-+", &SSLOnly));
    AddCol(std::make_unique<TBoolColumn>(198, StaffColumns, "-+", &PwdActive));
    AddCol(std::make_unique<TDateColumn>(207, ColShowAlways, &QualDate));
    AddCol(std::make_unique<TBoolColumn>(218, StaffColumns, " +", &Dll));
    AddCol(std::make_unique<TFix4Column>(219, false, StaffColumns, this, &Speed));
    AddCol(std::make_unique<TFix4Column>(220, false, StaffColumns, this, &ResponseTime));
    // Registration date and time are two separate options but share this one column.
    AddCol(std::make_unique<TDateTimeColumn>(240, ColShowAlways, &RegDate, &RegTime));
    AddCol(std::make_unique<TStrColumn>(241, ColShowAlways, &Author, 10));
}

void TUser::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // Told only after the base has read the letter, so that listeners find the new field values.
    MarketHost().UsersChanged();
}

std::uint32_t TUser::RowColor() const {
    // The state is a byte: every value from 3 up is a broken connection.
    const int state = static_cast<unsigned char>(UserState);
    if (state == 1) return 0xFF0000;
    if (state == 2) return 0x008000;
    // The unsigned cast matters here: a byte of 0xFF counts as 255 and lands in this branch, where
    // a signed char would give -1 and match none of the tests.
    if (state >= 3) return 0x0000FF;
    // Marks, for a broker, the unconnected internet traders of the broker's own organisation.
    // Other kinds never get this colour, because their SameOrganAs is false.
    if (state == 0 && IsBrokUser() && SameOrganAs(MarketHost().UserFirmId())) return 0xFF00FF;
    return 0;
}

int TUser::Compare(const TItem& other, int colCode) const {
    if (const auto* user = dynamic_cast<const TUser*>(&other)) {
        // The kind outranks the chosen column: a user whose kind has the larger number gives -1
        // and comes first, whatever colCode is. Only equal kinds, or an item that is no user,
        // reach the base comparison.
        if (Kind() != user->Kind()) return Kind() > user->Kind() ? -1 : 1;
    }
    return TItem::Compare(other, colCode);
}

TItem* TUser::Firm() const {
    const std::uint32_t firm = FirmId();
    // Firm number 0 means no firm, so no lookup is made for it.
    return firm ? FindItem(wtFirms, firm) : nullptr;
}

bool MayMakeUsers() { return IsRootOrOper() || IsAdminUser() || IsBrokUser(); }

void TUser::AddItem() { AdminDialogs().ShowUserDlg(nullptr); }

void TUser::Properties() { AdminDialogs().ShowUserDlg(this); }

// An empty result means the logged-in user may not run command n on this user. The numbers must
// stay in step with the cases of DoAction.
std::optional<std::string> TUser::ActName(int n) const {
    const bool staff = IsRootOrOper();
    // Strictly greater: staff get no right from this test over a user of their own kind.
    const bool higher = static_cast<int>(Kind()) > static_cast<int>(UserType());
    const bool brokerOnItrader = IsBrokUser() && Kind() == utItrader;
    switch (n) {
    case 1: return Str(185);
    case 7:
        if ((staff && higher) || brokerOnItrader || IsRootUser())
            return std::string(Lang("Продлить срок действия пароля", "Extend password period of validity"));
        return std::nullopt;
    case 8:
        if (IsAdminUser() || (staff && higher) || brokerOnItrader || IsRootUser())
            return std::string(Lang("Генерировать ключи", "Generate keys"));
        return std::nullopt;
    case 9:
        // Being root is not enough by itself here, as it is for commands 7 and 8; root must pass
        // the test of staff against a higher kind.
        if (IsAdminUser() || (staff && higher) || brokerOnItrader)
            return std::string(Lang("Установить пароль", "Set password"));
        return std::nullopt;
    case 10:
        // State 0 is not connected, which leaves nothing to disconnect.
        if (staff && UserState != 0) return std::string("Отсоединить пользователя");
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool TUser::Offers(TItemEntry entry, int n) const {
    // The dialog would give anyone else no firm, no organisation and no
    // name, and the server refuses the kinds that need none: a new user is
    // not his to make.
    if (entry == TItemEntry::AddItem) return MayMakeUsers();
    // An internet trader sees its own properties only: another user's
    // would open nothing.
    if (entry == TItemEntry::Properties) {
        if (!IsItradUser()) return true;
        const TItem* own = CurrentUser();
        // Compared by id, not by address; with no current user known, the answer is no.
        return own && own->ObjID == ObjID;
    }
    return TItem::Offers(entry, n);
}

void TUser::DoAction(int n) {
    switch (n) {
    case 1: MessageDialogs().ShowMsgDlg(NickName, 0); break;
    case 7: ExtendPassword(); break;
    case 8:
        // The flag is loaded before key generation starts; keep this order.
        MarketHost().LoadFirmFizikFlag();
        SecurityDialogs().GenerateKeys(NickName);
        break;
    case 9: SecurityDialogs().ShowSetPwdDlg(*this); break;
    case 10:
        // Without protocol services the command does nothing.
        if (IProtocolServices* protocol = ProtocolServices()) protocol->ProcDisconnectUser(ObjID);
        break;
    default: break;
    }
}

void TUser::ExtendPassword() {
    const std::int32_t date = ServerDateMinusDays(27);
    const TUserDlgBinding& d = AdminDialogs().UserDlg();
    // The order matters: the controls first take all fields of this user, then the date controls
    // are overwritten, then the change is sent from them. Filling the controls last would put the
    // old date back. With a server date of 28 March the date sent is 1 March.
    ItemToControls();
    DateToEdits(date, d.PYear, d.PMonth, d.PDay);
    SendChange(*this);
}

void TOperUser::DefineOptions() {
    TUser::DefineOptions();
    Options()->Emplace<TBoolOption>(&TOperUser::Makler, AdminDialogs().UserDlg().Makler, f15);
}

void TTradUser::DefineOptions() {
    TUser::DefineOptions();
    const TUserDlgBinding& d = AdminDialogs().UserDlg();
    // FirmNumber is what FirmId returns, and so what Firm looks up.
    Options()->Emplace<TIDOption>(&TTradUser::FirmNumber, d.FirmId, f3);
    Options()->Emplace<TStrOption>(&TTradUser::UserName, 60, d.UserName, f15);
}

void TTradUser::DefineColumns() {
    TUser::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(14, nullptr, nullptr, ColShowAlways, this, 2, &FirmNumber, wtFirms, 10));
    AddCol(std::make_unique<TStrColumn>(24, NameColumn, &UserName, 30));
}

void TBrokUser::DefineOptions() {
    TTradUser::DefineOptions();
    // AdminFlag answers from this field.
    Options()->Emplace<TBoolOption>(&TBrokUser::Admin, AdminDialogs().UserDlg().Admin, f15);
}

bool TItradUser::SameOrganAs(std::uint32_t firmId) const {
    const TItemGroup* firms = FindGroup(FirmsGid);
    if (!firms) return false;
    // Both firms are sought among the firms now held; if either is missing, the answer is no.
    // Firms 12 and 15 that both have organisation 3 match, since the organisations are compared by
    // id.
    const TItem* mine = firms->FindById(FirmNumber);
    const TItem* theirs = firms->FindById(firmId);
    if (!mine || !theirs) return false;
    const TItem* myOrgan = mine->Organ();
    const TItem* theirOrgan = theirs->Organ();
    return myOrgan && theirOrgan && myOrgan->ObjID == theirOrgan->ObjID;
}

void TConfUser::DefineOptions() {
    TUser::DefineOptions();
    const TUserDlgBinding& d = AdminDialogs().UserDlg();
    // This kind is tied to an organisation directly and leaves FirmId at 0, so Firm finds nothing
    // for it.
    Options()->Emplace<TIDOption>(&TConfUser::OrganId, d.OrganId, f3);
    Options()->Emplace<TStrOption>(&TConfUser::UserName, 60, d.UserName, f15);
}

void TConfUser::DefineColumns() {
    TUser::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(15, nullptr, nullptr, ColShowAlways, this, 2, &OrganId, wtOrgans, 64));
    // The confirmer's full name is shown to every user kind (the traders'
    // column of the same code is not).
    AddCol(std::make_unique<TStrColumn>(24, ColShowAlways, &UserName, 30));
}
