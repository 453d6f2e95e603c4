/*
 * Turns server letters into repo obligations with their index entries and library records, and
 * turns commands into change requests. ReadFrom fills the fields, then writes the record and files
 * the item in the trading lists; the destructor undoes the filing. Commands of the user and of an
 * outside program meet in Execute and Reject, where key 0 means the user, who sees errors as
 * exceptions, and any other key names a request that is answered with a status. TRepoKP items
 * belong to an obligation and set its Attention flag, which changes the colour of its row.
 */
#include "market/RepoInfo.h"

#include <chrono>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ColumnStates.h"
#include "core/Common.h"
#include "core/CompoundOptions.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/Rounding.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/FieldFlags.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/Orders.h"
#include "market/TradeWriter.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"

using namespace fieldflags;

namespace {

// Without trade tables at the host the status is not stored anywhere, though the flush has still
// run.
void AnswerRepoRequest(std::int32_t key, std::int32_t status) {
    FlushTradeTables();  // the records of the letters at hand go first
    if (ITradeTables* tables = OrderHost().TradeTables()) tables->putRepoConfirmStatus(key, status);
}

//! Whole days between two packed dates; a date that is no date raises the
//! date conversion's error.
int DaysBetween(std::int32_t from, std::int32_t to) {
    using namespace std::chrono;
    // Counting in sys_days takes care of month lengths and leap years: from 28 February to 1 March
    // is 1 day, or 2 in a leap year. The result is negative when the second date is the earlier
    // one.
    return static_cast<int>((sys_days{Date1ToCalendar(to)} - sys_days{Date1ToCalendar(from)}).count());
}

std::string Part(std::int32_t value) { return std::to_string(value); }

}  // namespace

// Works out the closing price and volume twice, once for the planned close and once for the
// trading date. The rate is a yearly percentage over 365 days, hence 36500: a price of 100 at rate
// 10 over 30 days gives 100 + 100 * 10 * 30 / 36500 = 100.8219, and a quantity of 50 makes the
// volume 5041.095.
TRepoRecalc RecalcRepo(double collateralPrice, double rate, std::uint32_t quantity, std::int32_t openDate,
                       std::int32_t plannedClose, std::int32_t tradeDate) {
    TRepoRecalc out;
    out.plannedDays = DaysBetween(openDate, plannedClose);
    out.days = DaysBetween(openDate, tradeDate);
    auto price = [&](int days) { return RoundDigits(collateralPrice + collateralPrice * rate * days / 36500, 4); };
    out.plannedPrice = price(out.plannedDays);
    out.price = price(out.days);
    // The volumes are taken from the prices already rounded to four decimals, so they agree with
    // the price the user sees. They are not rounded here themselves; Execute formats them with two
    // decimals.
    out.plannedVolume = out.plannedPrice * quantity;
    out.volume = out.price * quantity;
    return out;
}

// ---- TRepoInfo

TRepoInfo::TRepoInfo(std::uint32_t objId, TItemGroup* group) : TItem(objId, group), lists_(TradingLists()) {
    // The item joins the list at once but is not indexed yet: its instrument and deal number are
    // known only after ReadFrom, which calls Reindex.
    if (lists_) lists_->RepoInfos.Append(*this);
}

// Takes the item out of whatever it was filed in, so that the lists do not go on referring to a
// destroyed object. The index entry is removed by indexKey_, the key it was made under, and not by
// a key built from the present fields, which may have changed since.
TRepoInfo::~TRepoInfo() {
    if (!lists_) return;
    if (indexed_) lists_->UnindexRepoInfo(*this, indexKey_);
    lists_->FileUnderAccount(*this, sellerLink_, 0);
    lists_->FileUnderAccount(*this, buyerLink_, 0);
    lists_->RepoInfos.Remove(*this);
}

bool TRepoInfo::IsActive() const {
    // The trading date of the first question is kept for the program's run,
    // later logins on other trading dates too.
    const std::int32_t tradeDate = Context().TradeDate();
    const std::int32_t date = lists_ ? lists_->RepoActivityDate(tradeDate) : tradeDate;
    return date >= TDate1(CloseDate).Packed();
}

// The first test that holds decides the colour, so the order matters. With State 2 and Attention
// set the row gets 0x96C814 even if a side has Status 3 or there is collateral; the side statuses
// count only when State is neither 2 nor 3.
std::uint32_t TRepoInfo::RowColor() const {
    if (State == 2 && Attention) return 0x96C814;
    if (State == 2 || State == 3) return 0x0000FF;
    if (Seller.Status == 3 || Buyer.Status == 3) return 0x008000;
    if (CollInstrId != 0) return 0x000080;
    return 0;
}

// Ties the fields to the places of the item's option list, in a fixed order. Options given a
// control or a slot also take part in the dialogs and commands; those given nullptr have no
// control.
void TRepoInfo::DefineOptions() {
    TItem::DefineOptions();
    const TRepoInfoDlgBinding& d = OrderDialogs().RepoInfoDlg();
    const TProlongDlgBinding& p = OrderDialogs().ProlongDlg();
    const TRepoDlgBinding& r = OrderDialogs().RepoDlg();
    TOpList& l = *Options();
    using R = TRepoInfo;
    l.Emplace<TGIDOption>(&R::PaymentsGid, &R::PaymentsGroup, wtRepoKP, f2);
    l.Emplace<TUINTOption>(&R::InstrumentId, nullptr, f15);
    l.Emplace<TIntOption>(&R::Quantity, nullptr, f2);
    l.Emplace<TFix4Option>(&R::OpenPrice, nullptr, f2);
    l.Emplace<TFix4Option>(&R::ClosePrice, d.ClosePrice, f14);
    l.Emplace<TIntOption>(&R::OpenDate, nullptr, f2);
    l.Emplace<TIntOption>(&R::OpenTime, nullptr, f2);
    l.Emplace<TDateOption>(&R::CloseDate, d.Year, d.Month, d.Day, f14);
    l.Emplace<TIntOption>(&R::PlannedCloseDate, nullptr, f2);
    l.Emplace<TIntOption>(&R::OpenDealNumber, nullptr, f2);
    l.Emplace<TIntOption>(&R::CloseDealNumber, nullptr, f10);
    l.Emplace<TCharOption>(&R::Carried, nullptr, f2);
    l.Emplace<TFix4Option>(&R::CollOpenPrice, nullptr, f2);
    l.Emplace<TFix4Option>(&R::CollClosePrice, nullptr, f10);
    l.Emplace<TFix4Option>(&R::CloseVolume, nullptr, f10);
    // Both sides have the same nine options in the same order, so one lambda lays out the seller's
    // block and then the buyer's.
    auto side = [&](TRepoSide R::*block, int slot, ITextCtl* day, ITextCtl* month, ITextCtl* year, ITextCtl* price) {
        using S = TRepoSide;
        l.Emplace<TIDOption>(FieldRef<std::int32_t>(block, &S::TrdAccId), nullptr, f2);
        l.Emplace<TIDOption>(FieldRef<std::int32_t>(block, &S::FirmId), nullptr, f2);
        l.Emplace<TIDOption>(FieldRef<std::int32_t>(block, &S::UserId), nullptr, f2);
        // Holds a place that has no field here; without it the options after it would move up by
        // one.
        l.Emplace<TNoOption>();
        l.Emplace<TIntOption>(FieldRef<std::int32_t>(block, &S::Date), nullptr, f15);
        l.Emplace<TIntOption>(FieldRef<std::int32_t>(block, &S::Time), nullptr, f15);
        // The slot is 0 for the seller and 1 for the buyer, the same side numbers that SendStatus
        // uses as the index into StatusByte.
        l.Emplace<TStatusOption>(FieldRef<char>(block, &S::Status), slot, f6);
        l.Emplace<TDateOption>(FieldRef<std::int32_t>(block, &S::ProlongDate), year, month, day, f31);
        l.Emplace<TFix4Option>(FieldRef<double>(block, &S::ProlongPrice), price, f31);
    };
    side(&R::Seller, 0, p.DayS, p.MonthS, p.YearS, p.ClosePriceS);
    side(&R::Buyer, 1, p.DayB, p.MonthB, p.YearB, p.ClosePriceB);
    l.Emplace<TIDOption>(&R::CollInstrId, nullptr, f2);
    l.Emplace<TUINTOption>(&R::CollQuantity, nullptr, f2);
    l.Emplace<TFix4Option>(&R::SupportKoeff, r.SupportKoeff, f15);
    l.Emplace<TFix4Option>(&R::RiskLevel, r.RiskLevel, f15);
    l.Emplace<TFix4Option>(&R::RepoTax, r.RepoTax, f15);
    l.Emplace<TFix4Option>(&R::DlgCloseVolume, r.CloseVolume, f15);
    l.Emplace<TFix4Option>(&R::OpenVolume, nullptr, f15);
    l.Emplace<TFix4Option>(&R::RealRepoRate, nullptr, f15);
    l.Emplace<TCharOption>(&R::State, nullptr, f15);
    l.Emplace<TFix4Option>(&R::BuyerCompObligation, nullptr, f15);
    l.Emplace<TFix4Option>(&R::SellerCompObligation, nullptr, f15);
    l.Emplace<TFix4Option>(&R::BuyerCompPaid, nullptr, f15);
    l.Emplace<TFix4Option>(&R::SellerCompPaid, nullptr, f15);
    l.Emplace<TFix4Option>(&R::CurMarketPrice, nullptr, f15);
    l.Emplace<TNoOption>();
    l.Emplace<TNoOption>();
    l.Emplace<TIntOption>(&R::DaysInRepo, nullptr, f10);
}

void TRepoInfo::DefineColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    auto link = [&](std::uint8_t code, TLinkCondition flag, const std::uint32_t* alt, const std::uint32_t* key,
                    int wndType, std::uint8_t linked, int width) {
        AddCol(std::make_unique<TLinkColumn>(code, flag, alt, all, this, linked, key, wndType, width));
    };
    auto fix4 = [&](std::uint8_t code, const double* field) {
        AddCol(std::make_unique<TFix4Column>(code, false, all, this, field));
    };
    AddCol(std::make_unique<TDateColumn>(145, all, &CloseDate));
    AddCol(std::make_unique<TIntColumn>(234, all, ColKindSigned, &DaysInRepo, 4));
    link(9, nullptr, nullptr, &InstrumentId, wtInstruments, 2, 10);
    fix4(143, &ClosePrice);
    AddCol(std::make_unique<TIntColumn>(45, all, ColKindSigned, &Quantity, 10));
    // With collateral the account columns change sides: the 32-bit id is
    // the condition, every bit of it.
    link(164, &CollInstrId, &Buyer.TrdAccId, &Seller.TrdAccId, wtTrdAccounts, 2, 6);
    link(160, &CollInstrId, &Seller.TrdAccId, &Buyer.TrdAccId, wtTrdAccounts, 2, 6);
    link(169, nullptr, nullptr, &Seller.FirmId, wtFirms, 2, 6);
    link(168, nullptr, nullptr, &Buyer.FirmId, wtFirms, 2, 6);
    fix4(142, &OpenPrice);
    AddCol(std::make_unique<TDateTimeColumn>(144, all, &OpenDate, &OpenTime));
    AddCol(std::make_unique<TIntColumn>(158, all, ColKindSigned, &OpenDealNumber, 6));
    AddCol(std::make_unique<TIntColumn>(159, all, ColKindSigned, &CloseDealNumber, 6));
    link(166, nullptr, nullptr, &Seller.UserId, wtUsers, 3, 6);
    AddCol(std::make_unique<TCharColumn>(165, all, " +-W ", &Seller.Status));
    AddCol(std::make_unique<TDateTimeColumn>(167, all, &Seller.Date, &Seller.Time));
    link(162, nullptr, nullptr, &Buyer.UserId, wtUsers, 3, 6);
    AddCol(std::make_unique<TCharColumn>(161, all, " +-W ", &Buyer.Status));
    AddCol(std::make_unique<TDateTimeColumn>(163, all, &Buyer.Date, &Buyer.Time));
    link(184, nullptr, nullptr, &CollInstrId, wtInstruments, 2, 10);
    AddCol(std::make_unique<TUINTColumn>(185, all, false, &CollQuantity, 10));
    fix4(191, &CollOpenPrice);
    fix4(192, &CollClosePrice);
    AddCol(std::make_unique<TFix2Column>(149, all, &CloseVolume));
    fix4(231, &CurMarketPrice);
    AddCol(std::make_unique<TFix2Column>(194, all, &OpenVolume));
    fix4(148, &RiskLevel);
    AddCol(std::make_unique<TFix4Column>(150, true, all, this, &RealRepoRate));
    AddCol(std::make_unique<TCharColumn>(57, all, "NPUR", &State));
    AddCol(std::make_unique<TFix2Column>(151, all, &BuyerCompObligation));
    AddCol(std::make_unique<TFix2Column>(152, all, &SellerCompObligation));
    AddCol(std::make_unique<TFix2Column>(154, all, &BuyerCompPaid));
    AddCol(std::make_unique<TFix2Column>(155, all, &SellerCompPaid));
}

// Files the obligation under its instrument and opening deal number, the pair by which
// RepoDllRequest looks it up. When a letter leaves both as they were nothing is done; otherwise
// the old entry goes before the new one is made, so the item never stands under two keys.
void TRepoInfo::Reindex() {
    if (!lists_) return;
    const std::uint64_t key = TTradingLists::Key(InstrumentId, static_cast<std::uint32_t>(OpenDealNumber));
    if (indexed_ && key == indexKey_) return;
    if (indexed_) lists_->UnindexRepoInfo(*this, indexKey_);
    lists_->IndexRepoInfo(*this, key);
    indexKey_ = key;
    indexed_ = true;
}

void TRepoInfo::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // A user of one side does not see the other side's account. During the
    // first full update the accounts stay as sent; the clean-up after the
    // load clears them.
    const std::uint32_t firm = UserFirm();
    // A firm that is on both sides keeps both accounts, and an obligation between two other firms
    // is left as it was sent.
    if (!FirstUpdatePending() && !IsRootOrOper() && !IsConfUser() && (firm == Buyer.FirmId || firm == Seller.FirmId)) {
        if (firm != Buyer.FirmId) Buyer.TrdAccId = 0;
        if (firm != Seller.FirmId) Seller.TrdAccId = 0;
    }
    // The record and the account links are made from the fields as cleared above. Done before the
    // clearing, they would still carry the other side's account.
    PutToDll({}, {});
    Reindex();
    if (lists_) {
        lists_->FileUnderAccount(*this, sellerLink_, Seller.TrdAccId);
        lists_->FileUnderAccount(*this, buyerLink_, Buyer.TrdAccId);
    }
}

TItem* TRepoInfo::OwnerInstrument() const { return Linked(wtInstruments, InstrumentId); }

TInstrument* TRepoInfo::Instrument() const { return dynamic_cast<TInstrument*>(OwnerInstrument()); }

std::string TRepoInfo::Name() const { return FloatToSpacedText(OpenDealNumber, 0); }

// Only column code 0 against another obligation is answered here: the earlier close date comes
// first, and equal dates go by the order of the two instruments. Other columns and other kinds of
// item are left to TItem.
int TRepoInfo::Compare(const TItem& other, int colCode) const {
    const auto* repo = dynamic_cast<const TRepoInfo*>(&other);
    if (colCode != 0 || !repo) return TItem::Compare(other, colCode);
    if (CloseDate != repo->CloseDate) return CloseDate < repo->CloseDate ? -1 : 1;
    const TItem* mine = OwnerInstrument();
    const TItem* theirs = repo->OwnerInstrument();
    if (!mine || !theirs) return 1;
    return mine->Compare(*theirs, 0);
}

const TMarket* TRepoInfo::Market() const {
    const auto* sector = dynamic_cast<const TSector*>(OwnerOfType(wtSectors));
    const TInstrOwner* parent = sector ? sector->Parent() : nullptr;
    // The parent's type is checked before the static_cast, since a sector's parent is known here
    // only as a TInstrOwner. Without a sector, or with a parent of another type, the result is
    // null.
    return parent && parent->ObjType() == TMarket::Type ? static_cast<const TMarket*>(parent) : nullptr;
}

// Clears the account of side 0 (seller) or of the buyer for any other number, and with firm set
// the firm's id too.
void TRepoInfo::ForgetSide(int side, bool firm) {
    TRepoSide& s = side == 0 ? Seller : Buyer;
    // With nothing left to clear the method ends here, so a repeated call neither writes the
    // record nor redraws the row. With the account already 0 and FirmId 7, it stops when firm is
    // false and goes on when firm is true.
    if (s.TrdAccId == 0 && (!firm || s.FirmId == 0)) return;
    s.TrdAccId = 0;
    if (firm) s.FirmId = 0;
    // The link, the library record and the window's row each hold or show the account apart from
    // the field, so all three are brought up to date after the fields are cleared.
    if (lists_) lists_->FileUnderAccount(*this, side == 0 ? sellerLink_ : buyerLink_, 0);
    PutToDll({}, {});
    if (TItemGroup* group = Group()) MainServices().DoChildAction(caItemChanged, group, this);
}

// An obligation whose market is not found counts as not Kred, so MayAnswerFor and MayAnswer then
// rest on their other conditions.
bool TRepoInfo::Kred() const {
    const TMarket* market = Market();
    return market && market->Kred;
}

// Gives 0 when the user is not a broker user or the firm is not found. MayExecute must therefore
// test for 0 before comparing, or a user without a firm would match a firm without a broker.
std::uint32_t TRepoInfo::BrokerOf(std::uint32_t firmId) const {
    if (!IsBrokUser()) return 0;
    const auto* firm = dynamic_cast<const IFirmItem*>(Linked(wtFirms, firmId));
    return firm ? firm->BrokerFirmId() : 0;
}

// While the side's Status is 0, root may execute it, and so may a trading user of its firm or of
// its broker. After that only root may, and only if either side stands at 2, which Reject sends,
// or at 4, which commands 8 and 9 send. With one side at 1 and the other at 2 root is still
// offered the command; with both at 1 nobody is.
bool TRepoInfo::MayExecute(const TRepoSide& side, char otherStatus) const {
    const std::uint32_t firm = UserFirm();
    if (side.Status == 0) {
        const std::uint32_t broker = BrokerOf(side.FirmId);
        return IsRootUser() || (IsTradingUser() && (firm == side.FirmId || (broker != 0 && firm == broker)));
    }
    const auto refused = [](char s) { return s == 2 || s == 4; };
    return IsRootUser() && (refused(side.Status) || refused(otherStatus));
}

// Not the same circle as in MayExecute: operators may reject though they may not execute, and a
// broker of the side's firm may not reject for it.
bool TRepoInfo::MayReject(const TRepoSide& side) const {
    return side.Status == 0 && (IsRootOrOper() || (IsTradingUser() && UserFirm() == side.FirmId));
}

std::optional<std::string> TRepoInfo::ActName(int n) const {
    // A command is offered to whom its row's case allows, under its text.
    struct Row {
        int n;
        bool (*offered)(const TRepoInfo&);
        int text;
    };
    // The side tested in rows 1 to 11 has to match the side DoAction uses for the same number: 8
    // and 10 test the buyer and send to side 1, 9 and 11 test the seller and send to side 0.
    static constexpr Row rows[] = {
        {1, [](const TRepoInfo& r) { return r.MayExecute(r.Seller, r.Buyer.Status); }, 158},
        {2, [](const TRepoInfo& r) { return r.MayExecute(r.Buyer, r.Seller.Status); }, 159},
        {4, [](const TRepoInfo& r) { return r.MayReject(r.Seller); }, 161},
        {5, [](const TRepoInfo& r) { return r.MayReject(r.Buyer); }, 162},
        {6, [](const TRepoInfo& r) { return r.MayAnswerFor(r.Seller); }, 165},
        {7, [](const TRepoInfo& r) { return r.MayAnswerFor(r.Buyer); }, 164},
        {8, [](const TRepoInfo& r) { return r.MayAnswer(r.Buyer); }, 167},
        {10, [](const TRepoInfo& r) { return r.MayAnswer(r.Buyer); }, 169},
        {9, [](const TRepoInfo& r) { return r.MayAnswer(r.Seller); }, 166},
        {11, [](const TRepoInfo& r) { return r.MayAnswer(r.Seller); }, 168},
        {12, [](const TRepoInfo& r) { return r.Seller.Status == 1 && IsRootUser() && r.Kred(); }, 170},
    };
    // The separator between executing and rejecting.
    if (n == 3) {
        // The separator appears only when there is a command on both sides of it. The method calls
        // itself just for 1, 2, 4 and 5, never for 3, so the recursion is one level deep.
        if ((ActName(1) || ActName(2)) && (ActName(4) || ActName(5))) return std::string("-");
        return std::nullopt;
    }
    for (const Row& row : rows)
        if (row.n == n) return row.offered(*this) ? std::optional<std::string>(Str(row.text)) : std::nullopt;
    return std::nullopt;
}

// Prolonging depends on no status, and a trading user may ask for it only on the side of the
// user's own firm.
bool TRepoInfo::MayAnswerFor(const TRepoSide& side) const {
    return !Kred() && (IsRootOrOper() || IsConfUser() || (IsTradingUser() && UserFirm() == side.FirmId));
}

// Answering needs a side at Status 3 and is kept to staff and confirming users; trading users are
// not offered it, even for their own firm.
bool TRepoInfo::MayAnswer(const TRepoSide& side) const {
    return side.Status == 3 && !Kred() && (IsRootOrOper() || IsConfUser());
}

// Asks the server for a new status of side 0 (seller) or 1 (buyer); the key travels along in the
// request. False means that the request would have changed nothing and was not sent: Execute and
// Reject turn this into an exception or an answer, while commands 8 to 12 let it pass.
bool TRepoInfo::SendStatus(int side, char status, std::int32_t key) {
    TCommandChange change(*this);
    StatusByte[static_cast<std::size_t>(side)] = status;
    if (change.Empty()) return false;
    TChangeRequest request;
    request.repoInfo = true;
    request.value = key;
    change.Send(request);
    return true;
}

bool TRepoInfo::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

// A command runs as it was chosen: the menu offered it, and the server
// judges the request by the obligation as it is when the request arrives.
void TRepoInfo::DoAction(int n) {
    // Subtracting the first number of each pair gives the side: command 2 becomes side 1, command
    // 4 side 0, command 7 side 1. The key 0 marks these as the user's own commands.
    switch (n) {
    case 1:
    case 2: Execute(n - 1, 0); return;
    case 4:
    case 5: Reject(n - 4, 0); return;
    case 6:
    case 7: Prolong(n - 6); return;
    case 8: SendStatus(1, 4, 0); return;
    case 9: SendStatus(0, 4, 0); return;
    case 10: SendStatus(1, 5, 0); return;
    case 11: SendStatus(0, 5, 0); return;
    case 12: {
        // The ids are copied before the message box opens, because the obligation may be gone by
        // the time it closes. It is looked up again afterwards, and nothing is sent if it is not
        // found. Cancel is the default button, so a stray Enter does not confirm.
        const std::uint32_t gid = GID, id = ObjID;
        if (MsgBox("Вы уверены, что хотите расторгнуть репо-обязательство?", "Внимание!",
                   MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
            return;
        if (auto* repo = dynamic_cast<TRepoInfo*>(FindAgain(gid, id))) repo->SendStatus(1, 6, 0);
        return;
    }
    default: return;
    }
}

// Sends Status 1 for a side. With collateral, on a trading date other than the planned close, the
// user must first accept the recalculated prices; in other cases the request goes out at once.
void TRepoInfo::Execute(int side, std::int32_t key) {
    const std::uint32_t gid = GID, id = ObjID;
    TRepoInfo* self = this;
    const std::int32_t trading = TDate1(Context().TradeDate()).Packed();
    if (CollInstrId != 0 && trading != PlannedCloseDate) {
        TRepoRecalc recalc;
        try {
            // The obligation's OpenPrice is passed as the yearly rate here, and the price that
            // grows by it is the collateral's opening price.
            recalc = RecalcRepo(CollOpenPrice, OpenPrice, CollQuantity, OpenDate, PlannedCloseDate, trading);
        } catch (const Exception&) {
            // A date that is no date: nothing can be shown or sent. The
            // user's own command shows the date conversion's error; the
            // outside program that asked is answered.
            if (key == 0) throw;
            AnswerRepoRequest(key, NothingToDoStatus);
            return;
        }
        TAvtRepoChange change;
        // The fields without a number describe the planned close, those ending in 1 the close on
        // the trading date.
        change.ZCPrice = FloatToSpacedText(recalc.plannedPrice, 4);
        change.ZCVolume = FloatToSpacedText(recalc.plannedVolume, 2);
        change.ZCPrice1 = FloatToSpacedText(recalc.price, 4);
        change.ZCVolume1 = FloatToSpacedText(recalc.volume, 2);
        // A packed date has the day in its low byte, the month in the next one and the year above
        // them. Low bytes of 0x0305 give "5" and "3", without leading zeros.
        change.Day = Part(PlannedCloseDate & 0xFF);
        change.Month = Part((PlannedCloseDate >> 8) & 0xFF);
        change.Year = Part(PlannedCloseDate >> 16);
        change.Day1 = Part(trading & 0xFF);
        change.Month1 = Part((trading >> 8) & 0xFF);
        change.Year1 = Part(trading >> 16);
        // Any result but 1 counts as a refusal. An outside request still gets its answer here, as
        // it does when the obligation has gone after the dialog.
        if (OrderDialogs().ShowAvtRepoChgDlg(change) != 1) {
            if (key != 0) AnswerRepoRequest(key, NothingToDoStatus);
            return;
        }
        // From here on the members may be reached only through self: this may have been freed
        // while the dialog was open.
        self = dynamic_cast<TRepoInfo*>(FindAgain(gid, id));
        if (!self) {
            if (key != 0) AnswerRepoRequest(key, NothingToDoStatus);
            return;
        }
    }
    // The log record is built before the request is sent, so it shows the obligation as it was
    // when the command was given. It is written only after SendStatus has succeeded, so a request
    // that changes nothing leaves no entry.
    const TTradeLogRecord record = self->LogRecord(side == 0, true);
    if (!self->SendStatus(side, 1, key)) {
        if (key == 0) throw Exception("Empty mask in TLetter::ProcChgAction()");
        AnswerRepoRequest(key, 0);  // executed already
        return;
    }
    OrderHost().WriteTradeLog(record);
}

// Follows the last steps of Execute with Status 2. There is no recalculation and no dialog, so the
// obligation need not be looked up again.
void TRepoInfo::Reject(int side, std::int32_t key) {
    const TTradeLogRecord record = LogRecord(side == 0, false);
    if (!SendStatus(side, 2, key)) {
        if (key == 0) throw Exception("Empty mask in TLetter::ProcChgAction()");
        AnswerRepoRequest(key, 0);  // rejected already
        return;
    }
    OrderHost().WriteTradeLog(record);
}

void TRepoInfo::Prolong(int side) {
    // The controls are filled from the item before the dialog opens. The dialog is given the ids
    // and not a pointer, as the item may go while it is shown.
    ItemToControls();
    OrderDialogs().ShowProlongDlg({GID, ObjID}, side);
}

void TRepoInfo::Properties() {
    ItemToControls();
    OrderDialogs().ShowRepoInfoDlg({GID, ObjID});
}

// The codes are the menu's numbers for executing and rejecting, with the same sides. Prolonging,
// answering and ending an obligation cannot be asked for this way: such codes are answered with
// NothingToDoStatus and nothing is sent.
void TRepoInfo::DoDllRequest(int code, std::int32_t key) {
    switch (code) {
    case 1: Execute(0, key); return;
    case 2: Execute(1, key); return;
    case 4: Reject(0, key); return;
    case 5: Reject(1, key); return;
    default: AnswerRepoRequest(key, NothingToDoStatus); return;
    }
}

TTradeLogRecord TRepoInfo::LogRecord(bool seller, bool execute) const {
    const TInstrument* instrument = Instrument();
    const TRepoSide& acting = seller ? Seller : Buyer;
    const TRepoSide& other = seller ? Buyer : Seller;
    TTradeLogRecord r;
    r.kind = execute ? tlExecuteRepoInfo : tlDenyRepoInfo;
    r.direction = seller ? 1 : 0;
    r.instrument = instrument ? instrument->ShortName : "???";
    r.price = instrument ? instrument->FormatPrice(OpenPrice) : "???";
    r.closePrice = instrument ? instrument->FormatPrice(ClosePrice) : "???";
    r.closeDate = CloseDate;
    r.quantity = std::to_string(Quantity);
    const TItem* firm = Linked(wtFirms, other.FirmId);
    r.firmWith = firm ? firm->Name() : "???";
    r.account = ColTextOr(Linked(wtTrdAccounts, acting.TrdAccId), 2);
    return r;
}

// A name passed in takes the place of the one looked up by account id; AccountNamed uses this for
// a name that has just arrived. The record starts zeroed, so instrumentId stays 0 when there is no
// instrument.
RepoInfoRecord TRepoInfo::Record(const std::string& seller, const std::string& buyer) const {
    RepoInfoRecord r{};
    r.closeDate = CloseDate;
    if (const TItem* instrument = OwnerInstrument()) r.instrumentId = static_cast<std::int32_t>(instrument->ObjID);
    r.closePrice = ClosePrice;
    r.quantity = Quantity;
    PutRecordText(r.sellerAccount, seller.empty() ? AccountName(Seller.TrdAccId) : seller);
    PutRecordText(r.buyerAccount, buyer.empty() ? AccountName(Buyer.TrdAccId) : buyer);
    r.openPrice = OpenPrice;
    // The repo row has a place for the opening's time of day, not its date:
    // the opening deal's row carries the date.
    r.openTime = OpenTime;
    r.openDealNo = OpenDealNumber;
    r.closeDealNo = CloseDealNumber;
    r.sellerStatus = static_cast<std::int8_t>(Seller.Status);
    r.buyerStatus = static_cast<std::int8_t>(Buyer.Status);
    r.depositInstrumentId = static_cast<std::int32_t>(CollInstrId);
    r.depositQuantity = static_cast<std::int32_t>(CollQuantity);
    r.depositOpenPrice = CollOpenPrice;
    r.depositClosePrice = CollClosePrice;
    r.closeVolume = CloseVolume;
    return r;
}

// Does nothing for a user without the library or while there are no trading lists, so callers need
// not check before calling. NoteWaiting is called only when PutRepoInfo returns true.
void TRepoInfo::PutToDll(const std::string& seller, const std::string& buyer) {
    TTradingLists* lists = lists_ ? lists_ : TradingLists();
    if (!lists || !MarketHost().IsDllUser()) return;
    if (lists->Tables().PutRepoInfo(Record(seller, buyer))) lists->NoteWaiting();
}

// The name goes to the side that holds the account, or to both if they share it. A side with
// another account gets an empty text, which makes Record look its name up.
void TRepoInfo::AccountNamed(std::uint32_t accountId, const std::string& name) {
    PutToDll(Seller.TrdAccId == accountId ? name : std::string(), Buyer.TrdAccId == accountId ? name : std::string());
}

double TRepoInfo::SumSellerKPPercent() const {
    GroupCount(PaymentsGroup);  // raises without the group
    double sum = 0;
    // The check above has to come first, since PaymentsGroup is dereferenced here. An empty group
    // gives a sum of 0.
    for (TItem* item : PaymentsGroup->Items())
        if (const auto* payment = dynamic_cast<const TRepoKP*>(item)) sum += payment->SellerPercent;
    return sum;
}

double TRepoInfo::SumBuyerKPPercent() const {
    GroupCount(PaymentsGroup);
    double sum = 0;
    for (TItem* item : PaymentsGroup->Items())
        if (const auto* payment = dynamic_cast<const TRepoKP*>(item)) sum += payment->BuyerPercent;
    return sum;
}

// ---- TRepoKP

void TRepoKP::DefineOptions() {
    TItem::DefineOptions();
    TOpList& l = *Options();
    using K = TRepoKP;
    l.Emplace<TFix4Option>(&K::CurMarketPrice, nullptr, f15);
    l.Emplace<TFix4Option>(&K::RevalPercent, nullptr, f15);
    l.Emplace<TIntOption>(&K::Date, nullptr, f15);
    l.Emplace<TFix4Option>(&K::BuyerObligation, nullptr, f15);
    l.Emplace<TFix4Option>(&K::BuyerPaid, nullptr, f15);
    l.Emplace<TFix4Option>(&K::BuyerPercent, nullptr, f15);
    l.Emplace<TFix4Option>(&K::SellerObligation, nullptr, f15);
    l.Emplace<TFix4Option>(&K::SellerPaid, nullptr, f15);
    l.Emplace<TFix4Option>(&K::SellerPercent, nullptr, f15);
    // State is tied to the NewState slot, which DoAction fills with the state it asks for.
    l.Emplace<TCharOption>(&K::State, OrderDialogs().RepoKP().NewState, f15);
    l.Emplace<TFix4Option>(&K::Carried, nullptr, f15);
}

void TRepoKP::DefineColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TDateColumn>(70, all, &Date));
    AddCol(std::make_unique<TFix4Column>(153, false, all, this, &RevalPercent));
    AddCol(std::make_unique<TFix4Column>(231, false, all, this, &CurMarketPrice));
    AddCol(std::make_unique<TRepoKPStateColumn>(reinterpret_cast<const std::int8_t*>(&State), all));
    AddCol(std::make_unique<TFix2Column>(151, all, &BuyerObligation));
    AddCol(std::make_unique<TFix2Column>(152, all, &SellerObligation));
    AddCol(std::make_unique<TFix2Column>(154, all, &BuyerPaid));
    AddCol(std::make_unique<TFix2Column>(155, all, &SellerPaid));
    AddCol(std::make_unique<TFix2Column>(156, all, &BuyerPercent));
    AddCol(std::make_unique<TFix2Column>(157, all, &SellerPercent));
}

TRepoInfo* TRepoKP::Obligation() const { return dynamic_cast<TRepoInfo*>(OwnerOfType(wtRepoInfo)); }

bool TRepoKP::WantsAttention() const {
    const TRepoInfo* obligation = Obligation();
    if (!obligation) return false;
    const std::uint32_t firm = UserFirm();
    const bool notBuyer = firm != obligation->Buyer.FirmId;
    const bool notSeller = firm != obligation->Seller.FirmId;
    if (State == 0) return (notBuyer && BuyerObligation != 0) || (notSeller && SellerObligation != 0);
    if (State == 2) return (notBuyer && SellerObligation != 0) || (notSeller && BuyerObligation != 0);
    return false;
}

void TRepoKP::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // The flag is the word of the payment read last, whatever the others
    // said before; the obligation's row is redrawn when it changed.
    TRepoInfo* obligation = Obligation();
    if (!obligation) return;
    const bool attention = WantsAttention();
    if (attention == obligation->Attention) return;
    obligation->Attention = attention;
    MainServices().DoChildAction(caItemChanged, obligation->Group(), obligation);
}

bool TRepoKP::Offered(int n) const {
    const TRepoInfo* obligation = Obligation();
    if (!obligation) return false;
    // Which side the user answers for: the other side's, or both when the
    // firm is on both.
    const std::uint32_t firm = UserFirm();
    bool a = firm != obligation->Buyer.FirmId;
    bool b = firm != obligation->Seller.FirmId;
    if (firm == obligation->Buyer.FirmId && firm == obligation->Seller.FirmId) a = b = true;
    struct Facts {
        int state;
        bool demand, pay, confirmer, staff;
    };
    const Facts f{State, (a && SellerObligation != 0) || (b && BuyerObligation != 0),
                  (a && BuyerObligation != 0) || (b && SellerObligation != 0), IsRootOrOper() || IsConfUser(),
                  IsRootOrOper()};
    // The payment's state narrows the choice first: state 0 can offer 1 and 5, state 2 offers 2
    // and 4, state 3 offers 3 and 4, and state 5 offers 6. In other states there is no command.
    switch (n) {
    case 1:
    case 5: return f.state == 0 && f.demand;
    case 2: return f.state == 2 && f.pay;
    case 3: return f.state == 3 && f.confirmer;
    case 4: return (f.state == 2 && f.pay) || (f.state == 3 && f.confirmer);
    case 6: return f.state == 5 && (f.pay || f.staff);
    default: return false;
    }
}

std::optional<int> TRepoKP::RequestedState(int n) {
    switch (n) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    // Command 4 is the one whose state depends on the user: staff and confirming users ask for 7,
    // others for 6.
    case 4: return IsRootOrOper() || IsConfUser() ? 7 : 6;
    case 5: return 8;
    case 6: return 4;
    default: return std::nullopt;
    }
}

std::optional<std::string> TRepoKP::ActName(int n) const {
    // Offered is false for numbers outside 1 to 6, and this is what keeps the index into captions
    // within its bounds.
    if (!Offered(n)) return std::nullopt;
    static const char* const captions[] = {"Требовать КП",         "Оплатить",           "Подтвердить оплату",
                                           "Отказаться от оплаты", "Не Требовать КП",    "Отправить на повторный расчет"};
    return std::string(captions[n - 1]);
}

// A command asks for its state as it was chosen; the server judges the
// request by the payment as it is when the request arrives.
void TRepoKP::DoAction(int n) {
    const std::optional<int> state = RequestedState(n);
    if (!state) return;
    const int requested = *state;
    char* newState = OrderDialogs().RepoKP().NewState;
    // The slot has to hold the requested state before SendChange runs, because the State option is
    // tied to it. The item's own State is not touched here; it changes when the server's letter is
    // read.
    if (newState) *newState = static_cast<char>(requested);
    SendChange(*this);
}

// ---- the library

bool RepoDllRequest(std::uint32_t instrumentId, std::int32_t openDealNo, int code) {
    TTradingLists* lists = TradingLists();
    // Finds the obligation by the key that Reindex filed it under, so one that has not been read
    // yet is not found and the answer is false.
    TRepoInfo* repo = lists ? lists->FindRepoInfo(instrumentId, openDealNo) : nullptr;
    if (!repo) return false;
    // The request loads the obligation into the controls and slots a dialog
    // of another obligation may be showing meanwhile: they are put back.
    const TKeptControls kept(repo->ObjType(), repo->Group());
    // The opening deal number also serves as the key of the answer. True tells the caller that the
    // obligation was found and the request handled, not that anything was sent: a refusal comes
    // separately through AnswerRepoRequest.
    repo->DoDllRequest(code, openDealNo);
    return true;
}
