/*
 * Defines four kinds of grid item for accounts: each binds its fields to message options and
 * dialog controls in DefineOptions and to grid columns in DefineColumns. A trade account reaches
 * its positions through the group pointer its first option fills, and a position finds its trade
 * account again as the owner of that group. The limit text sums collateral and margin over the
 * positions, each of which looks up its instrument by code and caches the instrument's number.
 * Confirmations leave through the change request of the trade account, with the status taken from
 * the registered prototype. RegisterAccountClasses must therefore have run before a status can be
 * sent.
 */
#include "market/Accounts.h"

#include <cmath>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/Common.h"
#include "core/CompoundOptions.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/Option.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/AccountDialogs.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"
#include "market/TradingItems.h"
#include "market/TradingLists.h"

using namespace fieldflags;

namespace {

// A window type's list as the accounts walk it; none when it is not there.
const TWndInfo* ListOf(int wndType) { return TableWndInfo(wndType, false); }

// Turns a missing group into an Exception before it is dereferenced. The text is the same for each
// caller, so it does not tell which calculation failed.
TItemGroup& NeedGroup(TItemGroup* group) {
    if (!group) throw Exception("Wrong this in TItemGroup::GetCount()");
    return *group;
}

// The two-decimal amount columns of a position, by column code.
void AddAmount(TItem& item, std::uint8_t code, const double* field) {
    // The column is given the address of the field, not its value, so the field has to be a member
    // of the item the column is added to.
    item.AddCol(std::make_unique<TFix2Column>(code, ColShowAlways, field));
}

// Grid windows opened for a group lack bit 16 of the mask: the account
// column says nothing there.
constexpr std::uint32_t OutsideGroupWindows = 239;

// Plain floating text of the positions text.
std::string Plain(double x) { return FloatToTrimText(x, true); }

}  // namespace

// ---- TCashAcc ----

void TCashAcc::DefineOptions() {
    // The options take pointers to members, not addresses, so the list describes the type and not
    // one account. A null control marks a value that has no place in the dialog, such as CurPos or
    // PlanPos.
    TItem::DefineOptions();
    const TCashAccDlgBinding& d = AccountDialogs().CashAccDlg();
    TOpList& list = *Options();
    list.Emplace<TIDOption>(&TCashAcc::FirmId, d.FirmId, f3);
    list.Emplace<TStrOption>(&TCashAcc::AccName, 15, d.Name, f15);
    list.Emplace<TFix2Option>(&TCashAcc::InPos, d.InPos, f15);
    list.Emplace<TFix2Option>(&TCashAcc::CurPos, nullptr, f10);
    list.Emplace<TFix2Option>(&TCashAcc::PlanPos, nullptr, f10);
    list.Emplace<TFix2Option>(&TCashAcc::BuyLimit, d.BuyLimit, f15);
    list.Emplace<TBoolOption>(&TCashAcc::UseBuyLimit, d.UseBuyLimit, f15);
    list.Emplace<TIntOption>(&TCashAcc::MaxPlanOP, nullptr, f10);
    list.Emplace<TIntOption>(&TCashAcc::OPLimit, d.OPLimit, f15);
    list.Emplace<TBoolOption>(&TCashAcc::UseOPLimit, d.UseOPLimit, f15);
    list.Emplace<TFix2Option>(&TCashAcc::CurRORC, nullptr, f10);
    list.Emplace<TFix4Option>(&TCashAcc::SurmLim, d.SurmLim, f31);
    list.Emplace<TFix4Option>(&TCashAcc::InsurmLim, d.InsurmLim, f31);
    list.Emplace<TBoolOption>(&TCashAcc::SurmLimOn, d.l_surmlim, f15);
    list.Emplace<TBoolOption>(&TCashAcc::InsurmLimOn, d.l_insurmlim, f15);
    list.Emplace<TIDOption>(&TCashAcc::MarketType, d.MarketType, f3);
}

void TCashAcc::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &AccName, 15));
    // The link goes by number: FirmId picks the row in the firms' list, and column 2 of that row
    // is what the cell refers to. Only the number is held here.
    AddCol(std::make_unique<TLinkColumn>(14, nullptr, nullptr, ColShowAlways, this, 2, &FirmId, wtFirms, 10));
    AddAmount(*this, 63, &InPos);
    AddAmount(*this, 64, &CurPos);
    AddAmount(*this, 68, &PlanPos);
    AddCol(std::make_unique<TCLimColumn>(29, ColShowAlways, &UseBuyLimit, &BuyLimit));
    AddCol(std::make_unique<TIntColumn>(35, ColShowAlways, ColKindSigned, &MaxPlanOP, 10));
    AddAmount(*this, 206, &CurRORC);
    SetSortCol(2);
}

TItem* TCashAcc::Firm() const { return FindItem(wtFirms, FirmId); }

void TCashAcc::AddItem() {
    // The same test as in Offers is made again, so a call that does not come through an offered
    // entry still opens nothing for other users.
    if (IsRootOrOper() || IsBrokUser()) AccountDialogs().ShowCashAccDlg(nullptr);
}

void TCashAcc::Properties() { AccountDialogs().ShowCashAccDlg(this); }

namespace {

// The dialogs of accounts: exchange staff and brokers make new ones.
bool OffersAccountDialog(TItemEntry entry) {
    // Only AddItem depends on the user. Properties passes at the first comparison, so every user
    // is offered the dialog of an existing account.
    return entry != TItemEntry::AddItem || IsRootOrOper() || IsBrokUser();
}

}  // namespace

// Cash and trade accounts share OffersAccountDialog for the two dialog entries; whatever else is
// asked goes to the base class with n, which matters only there.
bool TCashAcc::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return OffersAccountDialog(entry);
    return TItem::Offers(entry, n);
}

// ---- TTrdAcc ----

void TTrdAcc::DefineOptions() {
    TItem::DefineOptions();
    const TTrdAccDlgBinding& d = AccountDialogs().TrdAccDlg();
    TOpList& list = *Options();
    // This option is the only place that is handed positions_, and no method of the class assigns
    // it. Until it is filled the pointer is null, so each user of positions_ has to cope with
    // that, by a test or through NeedGroup.
    list.Emplace<TGIDOption>(&TTrdAcc::PosAccGid, &TTrdAcc::positions_, wtPosAccounts, f2);
    list.Emplace<TIDOption>(&TTrdAcc::OrganId, d.OrganId, f3);
    list.Emplace<TStrOption>(&TTrdAcc::AccName, 12, d.Name, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::ReqConfirm, d.ReqConfirm, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::ChkObj, d.ChkObj, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::Avtomat, d.Avtomat, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::Blocked, d.Blocked, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::ChkLim, d.ChkLim, f15);
    list.Emplace<TIDOption>(&TTrdAcc::ACCKIND, d.ACCKIND, f3);
    list.Emplace<TIDOption>(&TTrdAcc::HOLDTYPE, d.HOLDTYPE, f3);
    list.Emplace<TIDOption>(&TTrdAcc::ACCTYPE, d.ACCTYPE, f3);
    list.Emplace<TIDOption>(&TTrdAcc::SECO, d.SECO, f3);
    list.Emplace<TIDOption>(&TTrdAcc::IRS, d.IRS, f3);
    list.Emplace<TIDOption>(&TTrdAcc::MarktType, d.MarktType, f3);
    list.Emplace<TBoolOption>(&TTrdAcc::ShowPos, d.ShowPos, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::Own, d.Own, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::ChkPos, d.ChkPos, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::MngPos, d.MngPos, f15);
    list.Emplace<TIDOption>(&TTrdAcc::STAT, d.STAT, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::ChkPosInstr, d.ChkPosInstr, f15);
    list.Emplace<TBoolOption>(&TTrdAcc::posMSPD, d.posMSPD, f15);
    // Built on the prototype: its own byte is the status every request sends.
    list.Emplace<TCharOption>(&TTrdAcc::Status, &NewStatus, f14);
}

void TTrdAcc::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &AccName, 15));
    AddCol(std::make_unique<TLinkColumn>(15, nullptr, nullptr, ColShowAlways, this, 2, &OrganId, wtOrgans, 20));
    AddCol(std::make_unique<TBoolColumn>(200, ColShowAlways, " X", &ReqConfirm));
    AddCol(std::make_unique<TBoolColumn>(201, ColShowAlways, " X", &Avtomat));
    AddCol(std::make_unique<TBoolColumn>(58, ColShowAlways, " X", &Blocked));
    AddCol(std::make_unique<TBoolColumn>(59, ColShowAlways, " X", &Own));
    AddCol(std::make_unique<TBoolColumn>(60, ColShowAlways, " X", &ShowPos));
    AddCol(std::make_unique<TBoolColumn>(61, ColShowAlways, " X", &ChkPos));
    AddCol(std::make_unique<TBoolColumn>(62, ColShowAlways, " X", &MngPos));
    AddCol(std::make_unique<TTrdAccStatusColumn>(&Status, ColShowAlways));
    AddAmount(*this, 119, &Limit);
    SetSortCol(2);
}

// The base read comes first, so column 2 already gives the new name when it is compared with the
// last one handed out. namedAs_ starts without a value, and an empty optional equals no string, so
// the first read passes on even an empty name. Later reads with an unchanged name stop at the
// comparison and spare the records a rewrite.
void TTrdAcc::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    std::string name = ColText(this, 2);
    if (namedAs_ == name) return;
    namedAs_ = name;
    if (TTradingLists* lists = TradingLists()) lists->AccountNamed(ObjID, name);
}

// Colours are laid out as 0xBBGGRR, so 0x0000FF is pure red. Any STAT other than 0 counts as not
// open.
std::uint32_t TTrdAcc::RowColor() const { return STAT != 0 ? 0x0000FF : 0; }

// Walks group 21, the one TCashAcc::BelongsTo names, for the item whose number is CashAccId. An
// item with that number that is no cash account is passed over, and 0 stands for no match. Raises
// when the group is missing; AccountFirmId is the form that does not.
std::uint32_t TTrdAcc::GetFirmId() const {
    for (TItem* item : NeedGroup(FindGroup(21)).Items())
        if (item->ObjID == CashAccId)
            if (const auto* cash = dynamic_cast<const TCashAcc*>(item)) return cash->FirmId;
    return 0;
}

std::uint32_t TTrdAcc::AccountFirmId() const {
    // No cash account has the number 0: the reports ask this for every deal.
    return CashAccId != 0 && FindGroup(21) ? GetFirmId() : 0;
}

// Goes through AccountFirmId and not GetFirmId, so a missing cash account group gives no firm
// instead of an exception.
TItem* TTrdAcc::Firm() const {
    const std::uint32_t firm = AccountFirmId();
    return firm ? FindItem(wtFirms, firm) : nullptr;
}

// Does nothing without a position group, which agrees with Offers: the default action is offered
// only while positions_ is set.
void TTrdAcc::DefaultAction() {
    if (positions_) MainServices().ShowChild(wtPosAccounts, positions_, 0, 0);
}

std::optional<std::string> TTrdAcc::DefaultActionCaption() const {
    try {
        return ShortTitle(wtPosAccounts);
    } catch (const Exception&) {
        // An empty caption is still a caption. Returning nullopt here would instead say that there
        // is none, which is the answer TPosAcc gives.
        return std::string();
    }
}

// Serves both as the caption and as the permission: nullopt means the action is not available now.
// Actions 3 and 4 need Status 1, while action 5 looks only at ReqConfirm, whatever the status.
std::optional<std::string> TTrdAcc::ActName(int n) const {
    if (!IsRootOrConf()) return std::nullopt;
    switch (n) {
    case 3: return Status == tsWaitsConfirmation ? std::optional<std::string>("Подтвердить позицию") : std::nullopt;
    case 4: return Status == tsWaitsConfirmation ? std::optional<std::string>("Отклонить позицию") : std::nullopt;
    case 5: return ReqConfirm ? std::optional<std::string>("Подтвердить сделки") : std::nullopt;
    default: return std::nullopt;
    }
}

void TTrdAcc::SendStatus(int status) {
    // Every other bound control is loaded from the account, so the change
    // carries the status alone.
    ItemToControls();
    // The status option was given the address of the prototype's NewStatus, so the value has to be
    // written there; setting NewStatus on this account would not reach the request. It must be set
    // before SendChange.
    if (auto* proto = dynamic_cast<TTrdAcc*>(TItemReg::Prototype(Type))) proto->NewStatus = static_cast<char>(status);
    SendChange(*this);
}

void TTrdAcc::DoAction(int n) {
    // Asks ActName again, so an action whose user right or status no longer holds is dropped, even
    // if its caption was shown earlier.
    if (!ActName(n)) return;
    if (n == 3) return SendStatus(tsConfirmed);
    if (n == 4) return SendStatus(tsRejected);
    if (n != 5) return;
    int count = 0;
    if (const TWndInfo* deals = ListOf(wtDeals))
        for (int i = 0; i < deals->Count(); ++i) {
            TItem* deal = deals->Item(i);
            const auto* row = dynamic_cast<const IDealRow*>(deal);
            // Only deals of this account in state 4 are counted, and of these only the ones whose
            // instrument has Tplus set. The count serves the question alone: without a deals list
            // it stays 0 and the question is still asked.
            if (!row || row->DealTrdAccId() != ObjID || row->DealState() != 4) continue;
            const auto* instrument = dynamic_cast<const TInstrument*>(deal->OwnerInstrument());
            if (instrument && instrument->Params.Tplus) ++count;
        }
    const std::string text = "Вы уверены, что хотите подтвердить все " + std::to_string(count) +
                             " сделки, создавшие данные позиции? \n" + PositionsText();
    const std::uint32_t id = ObjID;
    // MB_DEFBUTTON2 puts the default on Cancel, so pressing Enter at once confirms nothing.
    // Anything but OK leaves without a request.
    if (MsgBox(text, "Внимание!", MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return;
    // The box ran a nested loop: the account may be gone.
    if (auto* account = dynamic_cast<TTrdAcc*>(FindItem(wtTrdAccounts, id))) account->SendStatus(tsConfirmDeals);
}

void TTrdAcc::AddItem() {
    if (IsRootOrOper() || IsBrokUser()) AccountDialogs().ShowTrdAccDlg(nullptr);
}

void TTrdAcc::Properties() { AccountDialogs().ShowTrdAccDlg(this); }

// DefaultAction follows the position group, the dialogs follow the user, and commands fall through
// to the base class.
bool TTrdAcc::Offers(TItemEntry entry, int n) const {
    switch (entry) {
        case TItemEntry::AddItem:
        case TItemEntry::Properties: return OffersAccountDialog(entry);
        case TItemEntry::DefaultAction: return positions_ != nullptr;
        case TItemEntry::Command: break;
    }
    return TItem::Offers(entry, n);
}

// Adds the discounted value of each position and, for those flagged KZT, the whole PlanRest
// without a discount; the other three money flags add nothing of their own. With one position
// worth 4500 after its margin and a KZT rest of 1000 the result is 5500. If the margin is 500,
// LimitText then shows 5000.
double TTrdAcc::CalcCollateral() const {
    double sum = 0;
    for (TItem* item : NeedGroup(positions_).Items()) {
        const auto* p = dynamic_cast<const TPosAcc*>(item);
        if (!p) continue;
        sum += p->CollateralValue();
        if (p->KZT) sum += p->PlanRest;
    }
    return sum;
}

double TTrdAcc::CalcMargin() const {
    double sum = 0;
    for (TItem* item : NeedGroup(positions_).Items())
        if (const auto* p = dynamic_cast<const TPosAcc*>(item)) sum += p->MarginValue();
    return sum;
}

std::string TTrdAcc::LimitText() const {
    // Tested before the group, so an account whose positions are hidden from this user shows "-"
    // and logs nothing even when the group is missing.
    if (ReqConfirm && !ShowPos && !IsRootOrConf()) return "-";
    // Has to come before the sums, because NeedGroup would raise in CalcCollateral. The flag is
    // never cleared, so each account object logs the loss at most once, however often it is
    // painted.
    if (!positions_) {
        // Painting never raises: the missing group is told once.
        if (!limitLogged_) WriteLog("Wrong this in TItemGroup::GetCount(): trade account " + AccName);
        limitLogged_ = true;
        return "";
    }
    return FloatToSpacedText(CalcCollateral() - CalcMargin(), 2);
}

// Stops at the first match. Without a deals list the answer is false, the same as for an account
// with no deal in state 0.
bool TTrdAcc::HasDeals() const {
    const TWndInfo* deals = ListOf(wtDeals);
    if (!deals) return false;
    for (int i = 0; i < deals->Count(); ++i) {
        const auto* row = dynamic_cast<const IDealRow*>(deals->Item(i));
        if (row && row->DealTrdAccId() == ObjID && row->DealState() == 0) return true;
    }
    return false;
}

// Takes the flag as int because the header only forward-declares TPosAcc ahead of TTrdAcc, so the
// nested Money type cannot be named there. When several positions carry the flag, the first in
// group order wins.
TPosAcc* TTrdAcc::FirstMoneyPos(int flag) const {
    if (!positions_) return nullptr;
    for (TItem* item : positions_->Items())
        if (auto* p = dynamic_cast<TPosAcc*>(item); p && p->MoneyFlag(static_cast<TPosAcc::Money>(flag))) return p;
    return nullptr;
}

TPosAcc* TTrdAcc::GetKztPos() const { return FirstMoneyPos(TPosAcc::Kzt); }
TPosAcc* TTrdAcc::GetKztClntPos() const { return FirstMoneyPos(TPosAcc::KztClnt); }
TPosAcc* TTrdAcc::GetKztIsmtPos() const { return FirstMoneyPos(TPosAcc::KztIsmt); }
TPosAcc* TTrdAcc::GetKztClntIsmtPos() const { return FirstMoneyPos(TPosAcc::KztClntIsmt); }

std::string TTrdAcc::PositionsText() const {
    std::string text;
    if (!positions_) return text;
    for (TItem* item : positions_->Items()) {
        const auto* p = dynamic_cast<const TPosAcc*>(item);
        if (!p) continue;
        // Uses the owner's instrument, not the traded one, so positions in instruments without
        // Tplus get a name too. Where no instrument or no column 2 is found, the line falls back
        // on the code in Instr.
        const TItem* instrument = p->OwnerInstrument();
        const TColumn1* name = instrument ? instrument->FindCol(2) : nullptr;
        text += (name ? name->Text() : p->Instr) + ": T0=" + Plain(p->T0) + "  T1=" + Plain(p->T1) +
                "  T2=" + Plain(p->T2) + "\n";
    }
    return text;
}

// ---- TPosAcc ----

void TPosAcc::DefineOptions() {
    TItem::DefineOptions();
    const TPosAccDlgBinding& d = AccountDialogs().PosAccDlg();
    TOpList& list = *Options();
    // The two helpers keep the sequence of options readable. The numbers in Double9, Double13,
    // Double19, Double26 and Double27 match their places among the options added here, counting
    // Instr as 1, so an option put in between would break that match.
    auto amount = [&list](double TPosAcc::*field, ITextCtl* edit, int flags) {
        list.Emplace<TFix2Option>(field, edit, flags);
    };
    auto flag = [&list](char TPosAcc::*field) { list.Emplace<TBoolOption>(field, nullptr, f10); };
    list.Emplace<TStrOption>(&TPosAcc::Instr, 12, d.Instr, f11);
    amount(&TPosAcc::InPos, d.InPos, f31);
    for (double TPosAcc::*f : {&TPosAcc::CurPos, &TPosAcc::PlanIncrease, &TPosAcc::PlanDecrease, &TPosAcc::PlanRest,
                               &TPosAcc::Bought, &TPosAcc::BuyVolume, &TPosAcc::Double9, &TPosAcc::BuySecond,
                               &TPosAcc::Sold, &TPosAcc::SellVolume, &TPosAcc::Double13, &TPosAcc::SellSecond})
        amount(f, nullptr, f10);
    flag(&TPosAcc::KZT);
    flag(&TPosAcc::KZT_CLNT);
    list.Emplace<TStrOption>(&TPosAcc::IBAN, 34, d.IBAN, f10);
    amount(&TPosAcc::FreeRestPos, d.FreeRestPos, f10);
    amount(&TPosAcc::Double19, nullptr, f10);
    flag(&TPosAcc::KZT_ISMT);
    flag(&TPosAcc::KZT_CLNTISMT);
    for (double TPosAcc::*f : {&TPosAcc::T0, &TPosAcc::T1, &TPosAcc::T2, &TPosAcc::MarginA, &TPosAcc::Double26,
                               &TPosAcc::Double27, &TPosAcc::MarginB, &TPosAcc::MarginC})
        amount(f, nullptr, f10);
}

void TPosAcc::DefineColumns() {
    TItem::DefineColumns();
    owner_ = traded_ = {};
    // A position without a group, or in a group whose owner is no trade account, gets a null
    // account_ and number 0. This is the only place that sets them, so Firm and the link column
    // depend on this method having run.
    account_ = Group() ? dynamic_cast<TTrdAcc*>(Group()->Owner()) : nullptr;
    TrdAccId = account_ ? account_->ObjID : 0;
    // The mask 239 is 255 less 16: every one of the low eight bits but 16 is set.
    AddCol(std::make_unique<TLinkColumn>(11, nullptr, nullptr, OutsideGroupWindows, this, 2, &TrdAccId,
                                         wtTrdAccounts, 12));
    AddCol(std::make_unique<TStrColumn>(9, ColShowAlways, &Instr, 12));
    AddAmount(*this, 63, &InPos);
    AddAmount(*this, 64, &CurPos);
    AddAmount(*this, 65, &PlanIncrease);
    AddAmount(*this, 66, &PlanDecrease);
    AddAmount(*this, 67, &PlanRest);
    AddAmount(*this, 113, &T0);
    AddAmount(*this, 114, &T1);
    AddAmount(*this, 115, &T2);
    AddAmount(*this, 108, &NetQuantity);
    AddAmount(*this, 136, &Bought);
    AddAmount(*this, 138, &BuyVolume);
    AddCol(std::make_unique<TRateColumn>(134, ColShowAlways, true, this, &Bought, &BuySecond, &BuyVolume));
    AddAmount(*this, 137, &Sold);
    AddAmount(*this, 139, &SellVolume);
    AddCol(std::make_unique<TRateColumn>(135, ColShowAlways, true, this, &Sold, &SellSecond, &SellVolume));
    AddAmount(*this, 109, &NetVolume);
    // Sorts by the trade account column, which keeps the positions of one account together in a
    // list that spans several.
    SetSortCol(11);
}

// In 0xBBGGRR order 0x808000 is half blue and half green, a teal that sets money rows apart from
// instrument rows.
std::uint32_t TPosAcc::RowColor() const { return IsMoney() ? 0x808000 : 0; }

TItem* TPosAcc::Firm() const { return account_ ? account_->Firm() : nullptr; }

void TPosAcc::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // The watch sees the fields just read, while NetQuantity and NetVolume still hold their values
    // from before this read.
    if (IPositionWatch* watch = Context().Parts.PositionWatch) watch->PositionRead(*this);
    // Neither net comes in the message, so both are worked out after each read and before the
    // redraw, as columns 108 and 109 show them. Bought 100 and Sold 30 give 70; a sell volume of
    // 3300 against a buy volume of 10000 gives -6700.
    NetQuantity = Bought - Sold;
    NetVolume = SellVolume - BuyVolume;
    if (Group()) MainServices().DoChildAction(caItemChanged, Group(), this);
}

void TPosAcc::CopyFrom(const TItem* source) {
    TItem::CopyFrom(source);
    // Both caches start afresh, so a lookup after the copy does not lean on what was found for the
    // earlier contents.
    owner_ = traded_ = {};
}

// The final false is for values outside the enum, which can occur because FirstMoneyPos casts a
// plain int.
bool TPosAcc::MoneyFlag(Money m) const {
    switch (m) {
    case Kzt: return KZT != 0;
    case KztClnt: return KZT_CLNT != 0;
    case KztIsmt: return KZT_ISMT != 0;
    case KztClntIsmt: return KZT_CLNTISMT != 0;
    }
    return false;
}

bool TPosAcc::IsMoney() const { return KZT || KZT_CLNT || KZT_ISMT || KZT_CLNTISMT; }

namespace {

bool Traded(const TInstrument& instrument) { return instrument.Params.Tplus && !instrument.Params.RepoNetting; }

}  // namespace

// Answers from the cache while list counter and code are unchanged. Say code X was found as number
// 7 at counter 12: at 12 again, 7 is fetched by number. At 13, the owner's cache keeps 7 if its
// code is still X and notes 13, whereas the traded cache walks again. Holding the number and not a
// pointer means a removed instrument is never reached through a stale address. Raises without an
// instruments list.
TInstrument* TPosAcc::Lookup(Cached& cache, bool traded) const {
    const TWndInfo* instruments = ListOf(wtInstruments);
    if (!instruments) throw Exception("NULL pInfo in TfXMLPos::GetAcc()");
    const bool unchanged = cache.listChanges == instruments->Changes() && cache.code == Instr;
    // A kept id of 0 is an answer too: nothing fitted last time. Money positions and unknown codes
    // thus cost no walk until the list or the code changes.
    if (unchanged) return cache.id ? dynamic_cast<TInstrument*>(instruments->FindById(cache.id)) : nullptr;
    // The owner's instrument, once found, is kept while it is there and
    // still has the code; the traded one is always the walk's answer, which
    // a new walk gives only when something it depends on changed.
    if (!traded && cache.id != 0) {
        auto* kept = dynamic_cast<TInstrument*>(instruments->FindById(cache.id));
        if (kept && kept->ExtCode == Instr) {
            cache.listChanges = instruments->Changes();
            return kept;
        }
    }
    // The last of the list's order that fits.
    TInstrument* found = nullptr;
    // There is no early exit on purpose of the rule: with duplicate codes the last fitting
    // instrument wins, and stopping at the first could change which price and margin are used.
    for (int i = 0; i < instruments->Count(); ++i) {
        auto* instrument = dynamic_cast<TInstrument*>(instruments->Item(i));
        if (instrument && instrument->ExtCode == Instr && (!traded || Traded(*instrument))) found = instrument;
    }
    cache.id = found ? found->ObjID : 0;
    cache.listChanges = instruments->Changes();
    cache.code = Instr;
    return found;
}

TItem* TPosAcc::OwnerInstrument() const { return Lookup(owner_, false); }

TInstrument* TPosAcc::FindTradedInstrument() const { return Lookup(traded_, true); }

// Values PlanRest at the settlement price less the margin, with FirstMargin in percent: price 100,
// rest 50 and margin 10 give 100 * 50 * 0.9 = 4500. A negative PlanRest lowers the account's
// collateral. Without a traded instrument the value is 0.
double TPosAcc::CollateralValue() const {
    const TInstrument* i = FindTradedInstrument();
    return i ? i->SettlePrice * PlanRest * (1 - i->FirstMargin * 0.01) : 0;
}

// Charges the margin on GrossPosition, not on PlanRest: a gross position of 50 at price 100 with
// 10 percent gives 500.
double TPosAcc::MarginValue() const {
    const TInstrument* i = FindTradedInstrument();
    return i ? GrossPosition() * i->SettlePrice * i->FirstMargin * 0.01 : 0;
}

double TPosAcc::GrossPosition() const {
    // Only this sum is cut to a whole number and made positive; the other side keeps its fraction
    // and sign. With A = 10.7, B = 3 and C = -15.2, A + C is -4.5, cut to -4, so 4 is compared
    // with -12.2 and 4 is returned. As this side is at least 0, the result is never negative.
    const double ac = std::fabs(std::trunc(MarginA + MarginC));
    return std::max(ac, MarginB + MarginC);
}

// Walks the whole list on each call and bypasses the caches, since any instrument with the code
// may decide, not just the last one. Raises without an instruments list.
bool TPosAcc::InstrDivIsMillion() const {
    const TWndInfo* instruments = ListOf(wtInstruments);
    if (!instruments) throw Exception("NULL pInfo in TMDIChild::FillRow()");
    bool million = false;
    for (int i = 0; i < instruments->Count(); ++i) {
        const auto* instrument = dynamic_cast<const TInstrument*>(instruments->Item(i));
        if (instrument && instrument->ExtCode == Instr && DivIsMillion(*instrument)) million = true;
    }
    return million;
}

bool DivIsMillion(const TInstrument& instrument) {
    // The fraction is dropped before the test for 0, so 0.5 counts as 1 and gives false, while
    // 1000000.7 becomes 1000000 and gives true.
    double divisor = std::trunc(instrument.Params.SwiftDiv);
    if (divisor == 0) divisor = 1;
    return std::fabs(divisor - 1000000.0) < 0.01;
}

void TPosAcc::AddItem() {
    std::uint32_t gid = 0;
    // A new position needs a trade account, which is taken from the active window: its group
    // number leads to the group, and the group's owner supplies the number for the dialog. A
    // window not opened for a group has number 0 and ends here.
    if (!MainServices().ActiveChild(gid) || gid == 0) return;
    const TItemGroup* group = FindGroup(gid);
    const TItem* owner = group ? group->Owner() : nullptr;
    if (!owner) return;
    AccountDialogs().ShowPosAccDlg(nullptr, owner->ObjID);
}

void TPosAcc::Properties() { AccountDialogs().ShowPosAccDlg(this, TrdAccId); }

bool TPosAcc::Offers(TItemEntry entry, int n) const {
    switch (entry) {
        case TItemEntry::AddItem: {
            std::uint32_t gid = 0;
            // ActiveChild fills gid, and the && makes sure gid is read only afterwards. The
            // conditions are those of AddItem, so the entry is offered just when the dialog would
            // open.
            const TItemGroup* group = MainServices().ActiveChild(gid) && gid ? FindGroup(gid) : nullptr;
            return group && group->Owner();
        }
        case TItemEntry::Properties: return true;
        case TItemEntry::DefaultAction:
        case TItemEntry::Command: break;
    }
    return TItem::Offers(entry, n);
}

// ---- TPosAccOperation ----

void TPosAccOperation::DefineOptions() {
    TItem::DefineOptions();
    TOpList& list = *Options();
    list.Emplace<TIntOption>(&TPosAccOperation::RegDate, nullptr, f10);
    list.Emplace<TIntOption>(&TPosAccOperation::RegTime, nullptr, f2);
    list.Emplace<TShortOption>(&TPosAccOperation::OperType, nullptr, f10);
    // Shares the InPos edit of the position dialog with TPosAcc::InPos, so a change to that
    // control touches both types.
    list.Emplace<TFix2Option>(&TPosAccOperation::Amount, AccountDialogs().PosAccDlg().InPos, f31);
    list.Emplace<TLongStatusOption>(&TPosAccOperation::Status, 0, f14);
    list.Emplace<TIDOption>(&TPosAccOperation::PosAccId, nullptr, f2);
}

void TPosAccOperation::DefineColumns() {
    TItem::DefineColumns();
    // Both link columns follow PosAccId to the position and differ in the column they take there:
    // 11 is its trade account, itself a link to the account's name, and 9 is its instrument code.
    // Renumbering those columns in TPosAcc would break the links here.
    AddCol(std::make_unique<TLinkColumn>(11, nullptr, nullptr, OutsideGroupWindows, this, 11, &PosAccId,
                                         wtPosAccounts, 12));
    AddCol(std::make_unique<TLinkColumn>(2, nullptr, nullptr, OutsideGroupWindows, this, 9, &PosAccId,
                                         wtPosAccounts, 12));
    AddCol(std::make_unique<TDateTimeColumn>(124, ColShowAlways, &RegDate, &RegTime));
    AddCol(std::make_unique<TCodeColumn<std::int16_t>>(244, ColShowAlways, 20, ColAlignLeft, &OperType,
                                                       PosAccOperTypeText));
    AddAmount(*this, 63, &Amount);
    AddCol(std::make_unique<TCodeColumn<std::int32_t>>(57, ColShowAlways, 12, ColAlignCenter, &Status,
                                                       DepoErrorText));
}

// ---- registration ----

void RegisterAccountClasses() {
    // Registers one class per item type. SendStatus fetches the prototype of TTrdAcc by its type
    // number, so without this entry it has no place to put the status.
    TItemReg::Register(std::make_unique<TReg<TCashAcc>>());
    TItemReg::Register(std::make_unique<TReg<TTrdAcc>>());
    TItemReg::Register(std::make_unique<TReg<TPosAcc>>());
    TItemReg::Register(std::make_unique<TReg<TPosAccOperation>>());
}
