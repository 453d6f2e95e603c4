/*
 * Holds the plain, direct and repo deals and turns a user's command, a dialog's edit or an outside
 * program's code into a change request. A deal read from a letter is put into the library's tables
 * and indexed by instrument and serial. A table of cases decides which state a command asks for;
 * that state goes into StatusByte slot 0, which the state's descriptor reads, and a change object
 * sends what differs. A deal may go while a dialog or a send runs, so code that needs it
 * afterwards keeps GID and ObjID and finds it again.
 */
#include "market/Deals.h"

#include <memory>
#include <vector>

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
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/FieldFlags.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/OrderDialogs.h"
#include "market/TradeWriter.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"

using namespace fieldflags;

namespace {

// The states that make TDeal::ReadFrom sound a rejection. The caller passes the state as an
// unsigned value, since the field itself is a char.
bool Rejected(int state) { return state == 1 || state == 2 || state == 3 || state == 15 || state == 16; }

bool In(int state, std::initializer_list<int> states) {
    for (int s : states)
        if (s == state) return true;
    return false;
}

// Writes the answer an outside program waits for into the status of its request, found by the
// deal's serial. Without trade tables nobody is told and nothing fails.
void AnswerDealRequest(std::uint32_t serial, std::int32_t status) {
    FlushTradeTables();  // the records of the letters at hand go first
    if (ITradeTables* tables = OrderHost().TradeTables())
        tables->putDealConfirmStatus(static_cast<std::int32_t>(serial), status);
}

// Brings an edit's text to plain number text by reading it as a number and writing it again. A
// missing edit gives an empty string, so callers need not test the control.
std::string Trimmed(ITextCtl* edit) { return edit ? FloatToTrimText(TextToFloat(edit->Text()), true) : std::string(); }

void Retrim(ITextCtl* edit) {
    if (edit) edit->SetText(Trimmed(edit));
}

//! The change a properties dialog ends with. The deal's state is no edit of
//! the dialog: its slot may hold what a request for another deal put there
//! while the dialog was up, so it takes the deal's own state again.
void SendEdited(TDeal* deal) {
    // Callers hand over what FindAgain gave them, so a null here means the deal went while the
    // dialog was up, and the edit is dropped.
    if (!deal) return;
    StatusByte[0] = deal->State;
    // Must follow the line above: a state left in the slot by another request would otherwise
    // count as an edit and travel with this change.
    if (deal->AnyChanged()) SendChange(*deal);
}

}  // namespace

// What differs between the three kinds of deal in their common descriptors: the dialog controls
// and a few flags. A control left null gives a descriptor without a control. The defaults are the
// plain deal's flags; the direct and repo deals set their own before they call DefineDealOptions.
struct TDeal::Bindings {
    std::int32_t* account = nullptr;
    int accountFlags = f14;
    IRadioCtl* direction = nullptr;
    ITextCtl* price = nullptr;
    ITextCtl* quantity = nullptr;
    ITextCtl* comission = nullptr;
    ITextCtl* yield = nullptr;
    ITextCtl* amount = nullptr;
    int amountFlags = f10;
    ITextCtl* settlYear = nullptr;
    ITextCtl* settlMonth = nullptr;
    ITextCtl* settlDay = nullptr;
    IRadioCtl* razdel = nullptr;
    ITextCtl* openPrice = nullptr;
    ITextCtl* openVolume = nullptr;
    ITextCtl* closePrice = nullptr;
    ITextCtl* closeVolume = nullptr;
    // The field that receives the close price. A repo deal points it at RepoClosePrice, so the
    // common descriptor fills that field and not ClosePrice.
    FieldRef<double> closePriceField{&TDeal::ClosePrice};
    int settledFlags = f10;
};

// ---- TDeal

TDeal::TDeal(TOpList* options) : TItem(options), Kind("Trd") {}

// The instrument comes from the group's owner and not from a letter; a deal with no owning
// instrument has InstrumentId 0. The lists are remembered here, so that the destructor takes the
// deal out of the very lists it was added to, even if the session has others by then.
TDeal::TDeal(std::uint32_t objId, TItemGroup* group) : TItem(objId, group), lists_(TradingLists()) {
    const TItem* instrument = TItem::OwnerInstrument();
    InstrumentId = instrument ? instrument->ObjID : 0;
    if (lists_) lists_->Deals.Append(*this);
}

TDeal::~TDeal() {
    if (!lists_) return;
    // Uses the key the deal was indexed under, not one worked out from the present fields, which
    // may have changed since the last Reindex.
    if (indexed_) lists_->UnindexDeal(*this, indexKey_);
    // The link is given up under account 0 before the deal leaves the list, so that no account
    // keeps a link to a deal that is gone.
    lists_->FileUnderAccount(*this, accountLink_, 0);
    lists_->Deals.Remove(*this);
}

std::uint32_t TDeal::RowColor() const {
    // The state is a char, which may be signed; the cast makes the comparison the same on either
    // kind of platform. States without a case, such as 0, 10, 14, 27 and 28, get colour 0.
    switch (static_cast<unsigned char>(State)) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 11:
    case 15:
    case 16:
    case 19:
    case 20:
    case 21:
    case 23:
    case 24:
    case 25: return 0x0000FF;
    case 4:
    case 5:
    case 7:
    case 8: return 0x008000;
    case 6:
    case 26:
    case 29: return 0xFF0000;
    case 12: return 0x800080;
    case 13:
    case 17:
    case 18:
    case 22: return 0x00FF00;
    default: return 0;
    }
}

// Builds the descriptors that the three kinds share. The order of the calls is the order of the
// descriptors in the list, and the TNoOption entries hold places that have no field here, so a new
// field cannot simply be put in between. The direct and repo deals append their own descriptors
// after these.
void TDeal::DefineDealOptions(const Bindings& b) {
    TItem::DefineOptions();
    TOpList& l = *Options();
    using D = TDeal;
    l.Emplace<TIDOption>(&D::TrdAccId, b.account, b.accountFlags);
    l.Emplace<TUINTOption>(&D::Serial, nullptr, f2);
    l.Emplace<TUINTOption>(&D::OrdSerial, nullptr, f2);
    l.Emplace<TNoOption>();
    l.Emplace<TNoOption>();
    l.Emplace<TRadioOption>(&D::Direction, b.direction, f2);
    l.Emplace<TFix4Option>(&D::Price, b.price, f2);
    l.Emplace<TUINTOption>(&D::Quantity, b.quantity, f2);
    // Slot 0 is StatusByte[0]: SendState, SendEdited and the repo deal's AllowChange write the
    // state to send there.
    l.Emplace<TStatusOption>(&D::State, 0, f14);
    l.Emplace<TStrOption>(&D::UserNick, 10, nullptr, f2);
    l.Emplace<TFix2Option>(&D::Comission, b.comission, f14);
    l.Emplace<TFix2Option>(&D::Tax, nullptr, f2);
    l.Emplace<TIntOption>(&D::Time, nullptr, f2);
    l.Emplace<TIntOption>(&D::Date, nullptr, f2);
    l.Emplace<TNoOption>();
    l.Emplace<TIntOption>(&D::FizId, nullptr, f2);
    l.Emplace<TIntOption>(&D::OrderId, nullptr, f2);
    l.Emplace<TFix4Option>(&D::AccInt, nullptr, f2);
    l.Emplace<TFix4Option>(&D::Yield, b.yield, f2);
    l.Emplace<TFix4Option>(&D::Amount, b.amount, b.amountFlags);
    l.Emplace<TDateOption>(&D::SettlDate, b.settlYear, b.settlMonth, b.settlDay, f2);
    l.Emplace<TRadioOption>(&D::Razdel, b.razdel, f3);
    l.Emplace<TUCHAROption>(&D::DutyMM, nullptr, f2);
    l.Emplace<TBoolOption>(&D::Frankfurt, nullptr, f2);
    l.Emplace<TBoolOption>(&D::Swop, nullptr, f2);
    l.Emplace<TFix4Option>(&D::OpenPrice, b.openPrice, f2);
    l.Emplace<TFix4Option>(&D::OpenVolume, b.openVolume, f2);
    // Goes through the field reference and not through a fixed member, because the repo deal
    // stores this value elsewhere.
    l.Emplace<TFix4Option>(b.closePriceField, b.closePrice, f2);
    l.Emplace<TFix4Option>(&D::CloseVolume, b.closeVolume, f2);
    l.Emplace<TIntOption>(&D::SettledTime, nullptr, b.settledFlags);
    l.Emplace<TIntOption>(&D::SettledDate, nullptr, b.settledFlags);
    l.Emplace<TFix4Option>(&D::AverPrice, nullptr, f2);
    l.Emplace<TUINTOption>(&D::TransitId, nullptr, f2);
    l.Emplace<TUINTOption>(&D::CancelFirm, nullptr, f10);
}

// Binds the plain deal to the order dialog. Yield and the settlement date stay without controls,
// which is why Properties and ChangeAccount write the yield into the dialog by hand.
void TDeal::DefineOptions() {
    const TOrderDlgBinding& o = OrderDialogs().OrderDlg();
    Bindings b;
    b.account = o.TrdAccId;
    b.direction = o.Direction;
    b.price = o.Price;
    b.quantity = o.Volume;
    b.comission = o.Comission;
    b.amount = o.VolContr;
    b.razdel = o.Razdel;
    b.openPrice = o.TOD_Price;
    b.openVolume = o.TOD_Volume;
    b.closePrice = o.TOM_SPT_Price;
    b.closeVolume = o.TOM_SPT_Volume;
    DefineDealOptions(b);
}

void TDeal::DefineColumns() {
    DefineDealColumns();
}

// The columns common to the three kinds. The columns are given the addresses of the deal's own
// fields, and the link columns show an item of another table, found by the id in the field: the
// instrument by InstrumentId, the account by TrdAccId.
void TDeal::DefineDealColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, 0xEF, this, 2, &InstrumentId, wtInstruments, 10));
    AddCol(std::make_unique<TUINTColumn>(5, all, false, &Serial, 5));
    AddCol(std::make_unique<TUINTColumn>(56, all, false, &OrdSerial, 5));
    AddCol(std::make_unique<TCharColumn>(43, all, "BS", &Direction));
    AddCol(std::make_unique<TFix4Column1>(44, false, all, this, &Price));
    AddCol(std::make_unique<TUINTColumn>(45, all, false, &Quantity, 10));
    AddCol(std::make_unique<TStrColumn>(24, all, &UserNick, 10));
    AddCol(std::make_unique<TLinkColumn>(11, nullptr, nullptr, all, this, 2, &TrdAccId, wtTrdAccounts, 15));
    AddCol(std::make_unique<TDateTimeColumn>(124, all, &Date, &Time));
    AddCol(std::make_unique<TDealStateColumn>(reinterpret_cast<const std::int8_t*>(&State), all));
    // Shows the kind text: "Trd" and "Dir" come from the constructors, while a repo deal gets "RC"
    // or "RO" each time it is read.
    AddCol(std::make_unique<TStrColumn>(69, all, &Kind, 3));
    AddCol(std::make_unique<TFix4Column>(174, false, all, this, &AccInt));
    AddCol(std::make_unique<TFix4Doh1Column>(175, all, this, &Yield));
    AddCol(std::make_unique<TFix2Column>(46, all, &Amount));
    AddCol(std::make_unique<TDateColumn>(83, all, &SettlDate));
    AddCol(std::make_unique<TFix4Column>(222, false, all, this, &OpenPrice));
    AddCol(std::make_unique<TFix4Column>(223, false, all, this, &OpenVolume));
    AddCol(std::make_unique<TFix4Column>(224, false, all, this, &ClosePrice));
    AddCol(std::make_unique<TFix4Column>(225, false, all, this, &CloseVolume));
    AddCol(std::make_unique<TCharColumn>(226, all, "-+", &Swop));
    AddCol(std::make_unique<TDateTimeColumn>(128, all, &SettledDate, &SettledTime));
    AddCol(std::make_unique<TCharColumn>(221, all, "-+", &DutyMM));
}

TInstrument* TDeal::Instrument() const { return AsInstrument(OwnerInstrument()); }

TItem* TDeal::GetTrdAcc() const { return Linked(wtTrdAccounts, TrdAccId); }

// A deal stores no firm of its own; the firm is the one its account belongs to, so it follows a
// change of account by itself.
std::uint32_t TDeal::FirmId() const { return AccountFirm(TrdAccId); }

TItem* TDeal::Firm() const { return Linked(wtFirms, FirmId()); }

std::string TDeal::DealAccountName() const { return AccountName(TrdAccId); }

std::string TDeal::DealSettleDateText() const { return DateToText(SettlDate); }

// Brings the two lookups of the lists, by account and by instrument with serial, in line with the
// deal's fields. It has to run after each read, since a letter may change the account or the
// serial; a deal without lists is in neither lookup.
void TDeal::Reindex() {
    if (!lists_) return;
    // Done before the test of the key, because the account can change while instrument and serial
    // stay the same.
    lists_->FileUnderAccount(*this, accountLink_, TrdAccId);
    const std::uint64_t key = TTradingLists::Key(InstrumentId, Serial);
    if (indexed_ && key == indexKey_) return;
    // The old entry goes first and by its old key. If the serial moves from 120 to 121, the entry
    // for 120 is removed and one for 121 added; without this step FindDeal would still answer to
    // 120.
    if (indexed_) lists_->UnindexDeal(*this, indexKey_);
    lists_->IndexDeal(*this, key);
    indexKey_ = key;
    indexed_ = true;
}

// Takes the fields from the letter, then passes the deal on to the library's table and the
// lookups. TRepoDeal has its own version and does not come through here.
void TDeal::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // Keeps just the parity: 3 becomes 1 and 2 becomes 0. This comes before PutToDll because
    // Record works out code208 from the result.
    Razdel = Razdel % 2 != 0 ? 1 : 0;
    PutToDll({});
    Reindex();
    // Every read of a rejected deal sounds; the player keeps quiet while the
    // first full update runs.
    if (Rejected(static_cast<unsigned char>(State))) MarketDesk().PlaySound(4);
}

// Sound 1 is for Direction 0 and sound 2 for the other direction; the rejection sound in ReadFrom
// is 4.
void TDeal::Arrived() { MarketDesk().PlaySound(Direction == 0 ? 1 : 2); }

// Raises where there is no instrument or no sector, so callers get a reference they need not test.
// Market, Kred, SettlementSide, CommandState and ActName all pass through here and raise in the
// same case.
const TSector& TDeal::Sector() const {
    const TInstrument* instrument = Instrument();
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (!sector) throw Exception("NULL pSector in TDeal::ActName()");
    return *sector;
}

const TMarket* TDeal::Market() const {
    const TInstrOwner* parent = Sector().Parent();
    // The type number is compared before the cast, since a sector's parent may be absent or of
    // another type; both cases give null.
    return parent && parent->ObjType() == TMarket::Type ? static_cast<const TMarket*>(parent) : nullptr;
}

// A sector that has no market above it counts as not Kred.
bool TDeal::Kred() const {
    const TMarket* market = Market();
    return market && market->Kred;
}

// Which direction is the settlement side depends on the market: Direction 0 where Kred is false,
// Direction 1 where it is true. A deal of Direction 1 on a Kred market is therefore on the
// settlement side, and its counterpart of Direction 0 is not.
bool TDeal::SettlementSide() const { return (Direction == 0 && !Kred()) || (Direction == 1 && Kred()); }

namespace {

// What a deal's commands depend on, read once per question.
struct TDealFacts {
    // Unsigned value of the state, so that the rows can compare it with plain numbers.
    int s;  // the deal's state
    bool marzh, repoNetting, delay, root, staff, sides, rootOrConf, sell, kred, settlementSide, closingLeg, repoChange,
        cancelledByOther;
};

// One way a command is offered: in this case it asks for that state.
struct TDealCommandRow {
    int command;
    bool (*when)(const TDealFacts&);
    // The state put into the change request. It may be 0, so a row that holds and asks for 0 must
    // not be mistaken for no row at all.
    int state;
};

// Read in order: the first row of the command whose case holds decides.
constexpr TDealCommandRow kDealCommands[] = {
    {1, [](const TDealFacts& f) { return f.s == 4 && f.rootOrConf; }, 0},
    {2,
     [](const TDealFacts& f) {
         // Three separate ways to the same state. From 19, 20 and 21 a root user needs nothing
         // more; from 1, 3 and 4 the instrument must have no MarzhEnbd and the sector no
         // DelaySettl; from 3, 15 and 16 staff need no DelaySettl. In state 3 on a MarzhEnbd
         // instrument the second way is closed, yet the third may still offer the command.
         return (f.root && In(f.s, {19, 20, 21})) || (f.root && In(f.s, {1, 3, 4}) && !f.marzh && !f.delay) ||
                (f.staff && In(f.s, {3, 15, 16}) && !f.delay);
     },
     6},
    {5, [](const TDealFacts& f) { return f.s == 4 && f.rootOrConf; }, 1},
    {8, [](const TDealFacts& f) { return f.sides && f.s == 27 && f.cancelledByOther; }, 28},
    {9, [](const TDealFacts& f) { return f.sides && f.s == 27 && f.cancelledByOther; }, 1},
    {10, [](const TDealFacts& f) { return f.root && f.s == 6 && f.marzh; }, 0},
    {12, [](const TDealFacts& f) { return f.sell && f.s == 13; }, 6},
    {13, [](const TDealFacts& f) { return f.sell && f.s == 13; }, 21},
    {13, [](const TDealFacts& f) { return f.staff && In(f.s, {3, 15, 16}) && f.repoChange && f.kred; }, 14},
    {14, [](const TDealFacts& f) { return f.staff && f.s == 22; }, 6},
    {14, [](const TDealFacts& f) { return f.settlementSide && f.s == 15; }, 17},
    {14, [](const TDealFacts& f) { return !f.settlementSide && f.s == 16; }, 18},
    {14, [](const TDealFacts& f) { return f.s == (f.settlementSide ? 18 : 17); }, 6},
    {15, [](const TDealFacts& f) { return f.staff && f.s == 22; }, 25},
    {15, [](const TDealFacts& f) { return f.settlementSide && f.s == 18; }, 20},
    {15, [](const TDealFacts& f) { return !f.settlementSide && f.s == 17; }, 19},
    {17, [](const TDealFacts& f) { return f.marzh && !(f.closingLeg && f.repoNetting) && f.sides && f.s == 1; }, 27},
    {21, [](const TDealFacts& f) { return f.delay && f.root && In(f.s, {1, 3, 15, 16}); }, 26},
};

// The texts of the commands offered exactly when they ask for a state.
struct TDealCommandText {
    int command;
    // Looked up through Str when literal is null, so a row fills one of the two.
    int text;             // a text of the table, or 0
    const char* literal;  // else this one
};

// Command 14 has no row because its text depends on the state asked for, and 11, 16 and 20 have
// none because they send no state of the table. ActName answers those four itself.
constexpr TDealCommandText kDealCommandTexts[] = {
    {1, 157, nullptr},
    {2, 0, "Перевести в 'Waits for system'"},
    {5, 160, nullptr},
    {8, 0, "Расторгнуть сделку"},
    {9, 0, "Исполнить сделку"},
    {10, 0, "Перевести в Done"},
    {12, 0, "Согласиться с заменой бумаг"},
    {13, 0, "Неисполнение сделки закрытия"},
    {15, 0, "Отказаться от проведения повторных расчетов"},
    {17, 0, "Запрос на расторжение сделки"},
    {21, 1008, nullptr},
};

}  // namespace

// The one place that decides whether a state command is offered, used by ActName for the menu and
// by DoAction and Answer before sending. No value means not offered. The facts are gathered afresh
// at each call, so an answer holds for the state and user of that moment.
std::optional<int> TDeal::CommandState(int n) const {
    const TSector& sector = Sector();
    const TInstrument* instrument = Instrument();
    const TDealFacts facts{
        .s = static_cast<unsigned char>(State),
        .marzh = instrument && instrument->Params.MarzhEnbd,
        .repoNetting = instrument && instrument->Params.RepoNetting,
        .delay = sector.DelaySettl != 0,
        .root = IsRootUser(),
        .staff = IsRootOrOper(),
        .sides = IsRootOrOper() || IsTradingUser(),
        .rootOrConf = IsRootOrConf(),
        .sell = Direction == 1,
        .kred = Kred(),
        .settlementSide = SettlementSide(),
        .closingLeg = IsClosingLeg(),
        .repoChange = Kind == "RC",
        .cancelledByOther = CancelFirm != UserFirm(),
    };
    // For example, command 14 on the settlement side in state 15 asks for 17. A deal on the other
    // side that stands in 17 is then offered 14, which asks for 6, and 15, which asks for 19. The
    // mirrored path starts on the other side in 16, goes to 18, and ends in 6 or 20.
    for (const TDealCommandRow& row : kDealCommands)
        if (row.command == n && row.when(facts)) return row.state;
    return std::nullopt;
}

// Gives the text of a command, or nothing when it is not offered; Offers and DoAction rely on
// this, so the text and the permission cannot part. Special commands are answered in the switch,
// and the rest go on to the table of texts.
std::optional<std::string> TDeal::ActName(int n) const {
    (void)Sector();  // a deal without a sector raises for every command
    const int s = static_cast<unsigned char>(State);
    switch (n) {
    case 3: return Str(171);
    case 4: return Str(172);
    case 11:
        // Offered while the deal does not allow the change yet; once CanChange holds, the command
        // disappears.
        if (IsRootOrOper() && In(s, {3, 15, 16}) && !CanChange() && Kred())
            return std::string("Разрешить замену бумаг");
        return std::nullopt;
    case 13:
        // Command 13 has two meanings. A sell in state 13 refuses the substitution and gets this
        // text; in the other case the break leads to the table, whose text is given if
        // CommandState offers it.
        if (Direction == 1 && s == 13) return std::string("Не соглашаться с заменой бумаг");
        break;
    case 14: {
        const auto state = CommandState(n);
        if (!state) return std::nullopt;
        // State 6 is asked for in two situations. From 17 or 18 it agrees to what the other side
        // proposed; from 22 it is staff running the settlement again, which has the text below, as
        // have the proposals for 17 and 18.
        if (*state == 6 && s != 22) return std::string("Согласиться на проведение повторных расчетов");
        return std::string("Провести повторные расчеты по сделке");
    }
    case 16: return AccountChangeName();
    case 20:
        if (IsRootUser()) return std::string("Показать торговый счет");
        return std::nullopt;
    default: break;
    }
    for (const TDealCommandText& text : kDealCommandTexts)
        if (text.command == n) {
            // The table gives a text, not a permission: a command listed there still needs a case
            // that holds.
            if (!CommandState(n)) return std::nullopt;
            return text.literal ? std::string(text.literal) : Str(text.text);
        }
    return std::nullopt;
}

// The text of command 16, or nothing where the account may not be changed. DoAction tests the same
// answer before it opens the dialog.
std::optional<std::string> TDeal::AccountChangeName() const {
    // A direct deal's account is never carried by a change request, and
    // a closing repo leg on a netting instrument keeps its own.
    if (ObjType() == TDirDeal::Type) return std::nullopt;
    const TSector& sector = Sector();
    const TInstrument* instrument = Instrument();
    const int s = static_cast<unsigned char>(State);
    const bool marzh = instrument && instrument->Params.MarzhEnbd;
    if (IsClosingLeg() && instrument && instrument->Params.RepoNetting) return std::nullopt;
    // An account that is not found gives null here, and the second case below then fails without
    // an error.
    const auto* account = dynamic_cast<const ITradeAccountItem*>(GetTrdAcc());
    // Three cases: a MarzhEnbd instrument in state 1; an instrument without it whose account
    // requires confirmation; and a sector with DelaySettl. State 26 is accepted by the last alone,
    // and state 3 on a MarzhEnbd instrument is accepted only through DelaySettl.
    if ((marzh && IsRootOrTrading() && s == 1) ||
        (!marzh && account && account->RequiresConfirmation() && IsRootUser() && In(s, {1, 3, 4, 15, 16})) ||
        (sector.DelaySettl && IsRootUser() && In(s, {3, 15, 16, 26})))
        return Str(163);
    return std::nullopt;
}

// Sends a request for a state and tells whether there was anything to send. The deal may be gone
// when this returns, so callers must not touch it without finding it again.
bool TDeal::SendState(int state, bool forLibrary) {
    TCommandChange change(*this);
    // Written after the change object is made, because making one may refill the slot; the repo
    // deal's AllowChange has to put its state back for the same reason.
    StatusByte[0] = static_cast<char>(state);
    // The deal has this state already: nothing goes out, and Answer then writes no log record.
    if (change.Empty()) return false;
    TChangeRequest request;
    request.deal = forLibrary;
    change.Send(request);
    return true;
}

void TDeal::Log(bool reject) const { OrderHost().WriteTradeLog(ConfirmRecord(reject)); }

// Runs a command from the grid. The menu may have been built for an earlier state, so each command
// that changes the deal is tested again before it acts.
void TDeal::DoAction(int n) {
    switch (n) {
    case 3:
    case 4:
    case 20: return;  // the grid window runs these itself
    case 1: Answer(1, false); return;
    case 5: Answer(5, true); return;
    case 11:
        if (ActName(11)) AllowChange(true);
        return;
    case 16:
        if (ActName(16)) ChangeAccount();
        return;
    default: break;
    }
    const auto state = CommandState(n);
    if (!state) return;
    // Copied before the send, after which neither this object nor its fields may be used.
    const std::uint32_t gid = GID, id = ObjID;
    SendState(*state, false);
    // These two commands, which ask for 6 and 26, also withdraw the permission to substitute, in a
    // second request. For a deal that is not a repo deal AllowChange(false) does nothing.
    if (n == 2 || n == 21)
        if (auto* deal = dynamic_cast<TDeal*>(FindAgain(gid, id))) deal->AllowChange(false);
}

// Confirms or rejects a deal after asking the user: command 1 leads to state 0 and command 5 to
// state 1. A log record is written when a request was really made.
void TDeal::Answer(int command, bool reject) {
    if (!CommandState(command)) return;
    const std::uint32_t gid = GID, id = ObjID;
    // The rejection has Cancel as its default button, so a stray Enter does not reject; the
    // confirmation has its own dialog, which answers 1 for yes.
    const bool sure = reject ? MsgBox("Вы уверены, что хотите отклонить сделку?", "Внимание!",
                                      MB_OKCANCEL | MB_DEFBUTTON2) == IDOK
                             : OrderDialogs().ShowConfirmDlg({gid, id}) == 1;
    if (!sure) return;
    // The question may have outlived the deal: it is found again. Its
    // state then is not tested again; the user's answer goes out.
    auto* deal = dynamic_cast<TDeal*>(FindAgain(gid, id));
    if (!deal) return;
    // Made before the send, while the deal is still there to be described.
    const TTradeLogRecord record = deal->ConfirmRecord(reject);
    if (deal->SendState(reject ? 1 : 0, false)) OrderHost().WriteTradeLog(record);
}

// Translates an outside program's code into a state. The codes are not the grid's command numbers:
// code 8 asks for 10, while command 8 asks for 28. Code 11 is missing because it concerns the
// permission and not a state; DoDllRequest handles it first.
std::optional<int> TDeal::CodeState(int code) {
    switch (code) {
    case 1: return 0;
    case 2: return 6;
    case 5: return 1;
    case 6: return 8;
    case 7: return 9;
    case 8: return 10;
    case 9: return 11;
    case 10: return 7;
    case 12: return 6;
    case 13: return 14;
    default: return std::nullopt;
    }
}

// Runs a request from an outside program, asking the user nothing. When there is nothing to send,
// the program still gets a status, or it would go on waiting; otherwise the request is marked as
// the library's.
void TDeal::DoDllRequest(int code) {
    // Kept by value, as it is the number the program knows its request by.
    const std::uint32_t serial = Serial;
    const auto state = CodeState(code);
    if (code == 11) {
        AllowChange(true, true);
        return;
    }
    if (!state) {
        AnswerDealRequest(serial, NothingToDoStatus);
        return;
    }
    if (static_cast<unsigned char>(State) == *state) {
        AnswerDealRequest(serial, 0);  // the deal is in that state already
        return;
    }
    const std::uint32_t gid = GID, id = ObjID;
    // Confirmations and rejections alone are logged. The record is taken before the send for the
    // same reason as in Answer.
    std::optional<TTradeLogRecord> record;
    if (code == 1 || code == 5) record = ConfirmRecord(code == 5);
    SendState(*state, true);
    if (record) OrderHost().WriteTradeLog(*record);
    if (code == 2)
        if (auto* deal = dynamic_cast<TDeal*>(FindAgain(gid, id))) deal->AllowChange(false);
}

void TDeal::AllowChange(bool, bool forLibrary) {
    // Substitution is a repo deal's: an outside program that asks for it
    // on another deal learns that nothing was done.
    if (forLibrary) AnswerDealRequest(Serial, NothingToDoStatus);
}

// The variable that the account descriptor of this kind of deal is bound to. It must name the same
// control as the account in DefineOptions, so an override of one needs an override of the other.
std::int32_t* TDeal::AccountVariable() const { return OrderDialogs().OrderDlg().TrdAccId; }

// Lets the user pick another account and sends it as a change of that field alone. A cancelled
// dialog, a missing account variable or the account the deal already has ends it without a
// request.
void TDeal::ChangeAccount() {
    const std::uint32_t gid = GID, id = ObjID;
    // The deal may be gone after the dialog, so its account is kept here for the comparison below.
    const std::uint32_t own = TrdAccId;
    const TInstrument* instrument = Instrument();
    // The dialog offers the account its variable holds: the deal's own.
    ItemToControls();
    TDlgShow show;
    show.mode = 2;
    show.change = true;
    show.instrumentId = InstrumentId;
    int chosen = 2;
    // On a RepoNetting instrument a plain deal too is shown in the repo dialog.
    if (ObjType() == TRepoDeal::Type || (instrument && instrument->Params.RepoNetting)) {
        // As the order dialog: 1 for a choice, the account in its variable
        // (an account numbered 2 is no Cancel).
        if (OrderDialogs().ShowRepoDlg(show) != 1) return;
        const std::int32_t* account = OrderDialogs().RepoDlg().TrdAccId;
        if (!account) return;
        chosen = *account;
    } else {
        if (ITextCtl* yield = OrderDialogs().OrderDlg().OpeningYield) yield->SetText(FloatToSpacedText(Yield, 4));
        // The order dialog answers 1 for a choice and leaves the account in
        // its variable: any account number can be chosen, and Escape is 2.
        if (OrderDialogs().ShowOrderDlg(show) != 1) return;
        const std::int32_t* account = OrderDialogs().OrderDlg().TrdAccId;
        if (!account) return;
        chosen = *account;
    }
    if (static_cast<std::uint32_t>(chosen) == own) return;
    // Found again before use, as the dialog ran a loop of its own in which the deal may have been
    // deleted.
    TDeal* deal = dynamic_cast<TDeal*>(FindAgain(gid, id));
    if (!deal) return;
    // The chosen account goes into the variable the deal's own descriptor
    // reads, so that the request carries it.
    TCommandChange change(*deal);
    // The account may have been picked in another dialog than the one the deal is bound to. A
    // plain deal on a RepoNetting instrument gets its choice from the repo dialog, while its
    // descriptor reads the order dialog's variable; without this copy the choice would not travel.
    if (std::int32_t* account = deal->AccountVariable()) *account = chosen;
    if (!change.Empty()) change.Send();
}

// Commands are offered exactly when they have a text, so a deal without a sector raises here as
// well. The default action is left to TItem.
bool TDeal::Offers(TItemEntry entry, int n) const {
    switch (entry) {
        case TItemEntry::AddItem: {
            const TInstrument* instrument = Instrument();
            return instrument && instrument->EntersOrders();
        }
        case TItemEntry::Properties: return true;
        case TItemEntry::DefaultAction: break;
        case TItemEntry::Command: return ActName(n).has_value();
    }
    return TItem::Offers(entry, n);
}

void TDeal::AddItem() {
    if (TInstrument* instrument = Instrument()) instrument->EnterOrder(nullptr);
}

// Shows the deal in the order dialog. On a MarzhEnbd instrument, for the users named below, it
// opens in mode 3 and an edit may be sent; otherwise it opens in mode 2 and the result is not
// used.
void TDeal::Properties() {
    const TOrderDlgBinding& o = OrderDialogs().OrderDlg();
    const std::uint32_t gid = GID, id = ObjID;
    ItemToControls();
    // These two edits are bound to no descriptor, so ItemToControls does not fill them and they
    // would show what the last dialog left there.
    if (o.ComissPrc) o.ComissPrc->SetText("0.0000");
    if (o.OpeningYield) o.OpeningYield->SetText(FloatToSpacedText(Yield, 4));
    const TInstrument* instrument = Instrument();
    TDlgShow show;
    show.change = true;
    show.shown = false;
    show.instrumentId = InstrumentId;
    show.source = {gid, id};
    if (instrument && instrument->Params.MarzhEnbd && (IsRootOrOper() || IsBrokUser() || IsRootOrTrading())) {
        show.mode = 3;
        const int result = OrderDialogs().ShowOrderDlg(show);
        // Rewritten as plain number text before SendEdited compares it with the deal, so that a
        // mere difference of format is less likely to pass for an edit.
        Retrim(o.Comission);
        TDeal* deal = dynamic_cast<TDeal*>(FindAgain(gid, id));
        if (result == 0) SendEdited(deal);
    } else {
        show.mode = 2;
        OrderDialogs().ShowOrderDlg(show);
    }
}

TTradeLogRecord TDeal::ConfirmRecord(bool reject) const {
    const TInstrument* instrument = Instrument();
    TTradeLogRecord r;
    r.kind = reject ? tlRejectTrdDeal : tlConfirmTrdDeal;
    r.serNum = std::to_string(Serial);
    r.direction = static_cast<std::int8_t>(Direction);
    r.price = instrument ? instrument->FormatPrice(Price) : "???";
    r.quantity = std::to_string(Quantity);
    r.account = ColTextOr(GetTrdAcc(), 2);
    r.instrument = instrument ? instrument->ShortName : "???";
    return r;
}

// Builds the row that outside programs read from the deal table. The direct and repo deals call
// this and then change the kind and code208.
DealRecord TDeal::Record(const std::string& account) const {
    // Zeroed first, so that the fields left unset, as when the instrument is not found, read as
    // zero.
    DealRecord r{};
    r.dealNo = static_cast<std::int32_t>(Serial);
    const TInstrument* instrument = Instrument();
    if (instrument) {
        r.instrumentId = static_cast<std::int32_t>(instrument->ObjID);
        PutRecordText(r.instrumentName, instrument->ShortName);
        PutRecordText(r.nin, instrument->ExtCode);  // the text of its column 4
        try {
            r.daysToClearing = instrument->DaysToMaturity();
        } catch (const std::exception&) {
            r.daysToClearing = 0;  // a maturity date that is no date
        }
    }
    // The library counts directions from one: Direction 0 becomes 1 and Direction 1 becomes 2.
    r.direction = static_cast<std::int8_t>(Direction + 1);
    r.price = Price;
    r.volume = Amount;
    // The time of day first, then the date, in both stamps, as in every
    // stamp of the library's rows: the clean-up compares the time at 52.
    r.regTime = Time;
    r.regDate = Date;
    // An account text given by the caller goes before the name looked up; ReadFrom gives none.
    PutRecordText(r.account, account.empty() ? AccountName(TrdAccId) : account);
    r.clientId = FizId;
    r.orderNo = static_cast<std::int32_t>(OrdSerial);
    r.coupon = AccInt;
    r.yield = Yield;
    r.quantity = static_cast<std::int32_t>(Quantity);
    r.orderId = OrderId;
    r.state = static_cast<std::int8_t>(State);
    r.rowId = static_cast<std::int32_t>(ObjID);
    PutRecordText(r.trader, UserNick);
    r.kind = 1;
    r.marketMakerDuty = static_cast<std::int8_t>(DutyMM);
    r.payDate = SettlDate;
    r.settleTime = SettledTime;  // at 200, the date at 204
    r.settleDate = SettledDate;
    // Filled for Direction 1 alone: Razdel 0 gives 1 and Razdel 1 gives 2, so 0 is left to mean
    // the other direction.
    r.code208 = static_cast<std::int8_t>(Direction == 1 ? Razdel + 1 : 0);
    return r;
}

// Writes the deal's row into the library's tables when the user works with the library. A deal
// that has no lists of its own uses the session's; with neither, nothing is written.
void TDeal::PutToDll(const std::string& account) {
    TTradingLists* lists = lists_ ? lists_ : TradingLists();
    if (!lists || !MarketHost().IsDllUser()) return;
    // The lists are told that something waits only if PutDeal reports it.
    if (lists->Tables().PutDeal(Record(account))) lists->NoteWaiting();
}

// Looks in the deal's group for a deal with the same serial and the opposite direction. Say deal
// 10 sells under serial 500 and its group also holds 11, a sell, and 12, a buy, with that serial:
// a box reports 11, then 12 is returned. Callers must treat their own pointers as stale
// afterwards.
TDeal* TDeal::FindCounterpart() const {
    const TItemGroup* group = Group();
    GroupCount(group);  // raises without a group
    // Copied because a box in the loop below may outlive this deal; from there on no member is
    // read.
    const std::uint32_t gid = group->GID, id = ObjID, serial = Serial;
    const auto direction = Direction;
    // A box runs a nested loop in which deals (this one too) and the group
    // itself may go: the deals of the number are taken first, in the
    // group's order, and each is found again when its turn comes.
    std::vector<std::uint32_t> numbered;
    for (TItem* item : group->Items())
        if (const auto* other = dynamic_cast<const TDeal*>(item); other && other->ObjID != id && other->Serial == serial)
            numbered.push_back(other->ObjID);
    for (std::uint32_t otherId : numbered) {
        const TItemGroup* now = FindGroup(gid);
        // The whole group went while a box was up, so there is nowhere left to look.
        if (!now) return nullptr;
        auto* other = dynamic_cast<TDeal*>(now->FindById(otherId));
        // The deal may have gone, or been read again with another serial, since the numbers were
        // collected.
        if (!other || other->Serial != serial) continue;
        if (other->Direction != direction) return other;
        MsgBox("Two deals of same direction have one serial number:" + std::to_string(serial), "Server error!");
    }
    return nullptr;
}

// ---- TDirDeal

TDirDeal::TDirDeal(TOpList* options) : TDeal(options) { Kind = "Dir"; }

// Binds the direct deal to its own dialog, apart from the section and the open and close values,
// which use the order dialog's controls. The partner, the settlement and the v_ fields follow the
// common descriptors.
void TDirDeal::DefineOptions() {
    const TDirectDlgBinding& d = OrderDialogs().DirectDlg();
    const TOrderDlgBinding& o = OrderDialogs().OrderDlg();
    Bindings b;
    b.account = d.TrdAccId;
    b.accountFlags = f3;
    b.direction = d.Direction;
    b.price = d.Price;
    b.quantity = d.Quantity;
    b.comission = d.Comission;
    b.amount = d.VolContr;
    b.amountFlags = f2;
    b.settlYear = d.Year;
    b.settlMonth = d.Month;
    b.settlDay = d.Day;
    b.razdel = o.Razdel;
    b.openPrice = o.TOD_Price;
    b.openVolume = o.TOD_Volume;
    b.closePrice = o.TOM_SPT_Price;
    b.closeVolume = o.TOM_SPT_Volume;
    b.settledFlags = f2;
    DefineDealOptions(b);
    TOpList& l = *Options();
    using D = TDirDeal;
    l.Emplace<TStrOption>(&D::PartnerName, 10, nullptr, f2);
    l.Emplace<TStrOption>(&D::PartnerFirmName, 10, nullptr, f2);
    l.Emplace<TRadioOption>(&D::Settlement, d.Settlement, f2);
    l.Emplace<TStrOption>(&D::v_date, 200, d.v_date, f2);
    l.Emplace<TStrOption>(&D::v_place, 200, d.v_place, f2);
    l.Emplace<TFix4Option>(&D::v_proc, d.v_proc, f2);
    l.Emplace<TMemoOption>(&D::v_dop, d.v_dop, f2);
    l.Emplace<TStrOption>(&D::v_aval, 200, d.v_aval, f2);
    l.Emplace<TStrOption>(&D::v_nom, 200, d.v_nom, f2);
}

void TDirDeal::DefineColumns() {
    TDeal::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TStrColumn>(132, all, &PartnerName, 10));
    AddCol(std::make_unique<TStrColumn>(133, all, &PartnerFirmName, 10));
    AddCol(std::make_unique<TSettlementColumn>(reinterpret_cast<const std::uint8_t*>(&Settlement), all));
}

std::string TDirDeal::SettlementText() const { return ::SettlementText(static_cast<unsigned char>(Settlement)); }

std::int32_t* TDirDeal::AccountVariable() const { return OrderDialogs().DirectDlg().TrdAccId; }

void TDirDeal::Properties() {
    const TDirectDlgBinding& d = OrderDialogs().DirectDlg();
    const std::uint32_t gid = GID, id = ObjID;
    ItemToControls();
    if (d.OpeningYield) d.OpeningYield->SetText(FloatToSpacedText(Yield, 4));
    // A firm name of "0" stands for no firm and is shown as an empty box.
    if (d.FirmBox) d.FirmBox->SetText(PartnerFirmName == "0" ? std::string() : PartnerFirmName);
    TDlgShow show;
    show.mode = 2;
    show.instrumentId = InstrumentId;
    show.item = {gid, id};
    const int result = OrderDialogs().ShowDirectDlg(show);
    // As for the plain deal, the commission is normalised before SendEdited compares it.
    Retrim(d.Comission);
    TDeal* deal = dynamic_cast<TDeal*>(FindAgain(gid, id));
    if (result == 1) SendEdited(deal);
}

TTradeLogRecord TDirDeal::ConfirmRecord(bool reject) const {
    TTradeLogRecord r = TDeal::ConfirmRecord(reject);
    r.kind = reject ? tlRejectDirDeal : tlConfirmDirDeal;
    r.userFrom = PartnerName;
    r.firmWith = PartnerFirmName;
    return r;
}

DealRecord TDirDeal::Record(const std::string& account) const {
    // The deal table's row holds no partner firm: an outside program finds
    // the firm a direct order was addressed to in the order's row.
    DealRecord r = TDeal::Record(account);
    r.kind = 3;
    // TDeal::Record fills this for Direction 1; a direct deal's row carries 0 for both directions.
    r.code208 = 0;
    return r;
}

// ---- TRepoDeal

std::uint32_t TRepoDeal::RowColor() const {
    switch (static_cast<unsigned char>(State)) {
    // In state 0 the colour tells whether the deal has collateral: a CollInstrId other than 0
    // gives the first colour.
    case 0: return CollInstrId ? 0x000080 : 0x800080;
    case 1:
    case 2:
    case 3:
    case 15:
    case 16:
    case 19:
    case 20:
    case 21: return 0xFF00FF;
    case 4:
    case 5: return 0x808000;
    case 6:
    case 29: return 0x800000;
    case 12: return 0x800080;
    case 13:
    case 17:
    case 18:
    case 22: return 0x00FF00;
    case 23:
    case 24:
    case 25: return 0x0000FF;
    // Deletion shows only in states that have no colour of their own: a deleted deal in state 6
    // keeps that state's colour, while one in state 7 turns grey.
    default: return IsDeleted() ? 0xC0C0C0 : 0;
    }
}

// Binds the repo deal to the repo dialog, with the section and the common open and close values on
// the order dialog's controls. Unlike the other kinds it has a control for the yield.
void TRepoDeal::DefineOptions() {
    const TRepoDlgBinding& r = OrderDialogs().RepoDlg();
    const TOrderDlgBinding& o = OrderDialogs().OrderDlg();
    Bindings b;
    b.account = r.TrdAccId;
    b.direction = r.Direction;
    b.price = r.OpenPrice;
    b.quantity = r.Quantity;
    b.comission = r.Comission;
    b.yield = r.Yield;
    b.amount = r.VolContr;
    b.amountFlags = f2;
    b.razdel = o.Razdel;
    b.openPrice = o.TOD_Price;
    b.openVolume = o.TOD_Volume;
    b.closePrice = o.TOM_SPT_Price;
    b.closeVolume = o.TOM_SPT_Volume;
    // The common descriptor for the close price fills RepoClosePrice, which the repo descriptors
    // below bind once more, this time to the repo dialog's edit.
    b.closePriceField = FieldRef<double>(&TRepoDeal::RepoClosePrice);
    b.settledFlags = f2;
    DefineDealOptions(b);
    TOpList& l = *Options();
    using R = TRepoDeal;
    l.Emplace<TStrOption>(&R::PartnerName, 10, nullptr, f2);
    l.Emplace<TUINTOption>(&R::OwnFirmId, nullptr, f15);
    l.Emplace<TUINTOption>(&R::PartnerFirmId, nullptr, f15);
    l.Emplace<TFix4Option>(&R::RepoClosePrice, r.ClosePrice, f2);
    l.Emplace<TDateOption>(&R::CloseDate, r.Year, r.Month, r.Day, f2);
    l.Emplace<TCharOption>(&R::IsClose, nullptr, f2);
    l.Emplace<TRadioOption>(&R::CurrGrp, r.CurrGrp, f2);
    l.Emplace<TIDOption>(&R::CollInstrId, r.CollInstrId, f14);
    l.Emplace<TUINTOption>(&R::KCnt, r.KCnt, f14);
    l.Emplace<TFix4Option>(&R::CollPrice, nullptr, f10);
    l.Emplace<TBoolOption>(&R::MayChange, r.CanChange, f14);
    l.Emplace<TFix4Option>(&R::RepoOpenPrice, r.RepoOpenPrice, f10);
    l.Emplace<TDateOption>(&R::OpenDate, r.YearOp, r.MonthOp, r.DayOp, f10);
    l.Emplace<TFix4Option>(&R::SupportKoeff, r.SupportKoeff, f3);
    l.Emplace<TFix4Option>(&R::RiskLevel, r.RiskLevel, f3);
    l.Emplace<TFix4Option>(&R::RepoTax, r.RepoTax, f3);
    l.Emplace<TFix4Option>(&R::RepoCloseVolume, r.CloseVolume, f11);
}

void TRepoDeal::DefineColumns() {
    TDeal::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TStrColumn>(132, all, &PartnerName, 10));
    AddCol(std::make_unique<TLinkColumn>(133, nullptr, nullptr, all, this, 2, &PartnerFirmId, wtFirms, 10));
    AddCol(std::make_unique<TFix4Column>(143, false, all, this, &RepoClosePrice));
    AddCol(std::make_unique<TDateColumn>(145, all, &CloseDate));
    AddCol(std::make_unique<TLinkColumn>(184, nullptr, nullptr, all, this, 2, &CollInstrId, wtInstruments, 10));
    AddCol(std::make_unique<TUINTColumn>(185, all, false, &KCnt, 10));
    AddCol(std::make_unique<TFix4Column>(190, false, all, this, &CollPrice));
    AddCol(std::make_unique<TFix4Column>(148, false, all, this, &RiskLevel));
    AddCol(std::make_unique<TFix4Column>(146, false, all, this, &RepoTax));
    AddCol(std::make_unique<TFix2Column>(149, all, &RepoCloseVolume));
}

void TRepoDeal::ReadFrom(ILetterFields& letter, int mode) {
    // Not the deal's own reading: a repo deal keeps its depo section as it
    // came and sounds no rejection.
    TItem::ReadFrom(letter, mode);  // NOLINT(bugprone-parent-virtual-call)
    // Only this deal's collateral column finds its instrument again, not
    // every row that shows that instrument (columns still to be made find
    // it when they are).
    if (!ColumnsLeft())
        if (TColumn1* column = FindCol(184))
            if (TLinkColumn* link = column->AsLink()) link->Resolve();
    // Derived again at each read, since the letter brings IsClose. CommandState compares this text
    // with "RC" for command 13, so the two must change together.
    Kind = IsClose == 1 ? "RC" : "RO";
    PutToDll({});
    Reindex();
}

std::int32_t* TRepoDeal::AccountVariable() const { return OrderDialogs().RepoDlg().TrdAccId; }

// Puts the deal's firm, collateral and collateral count into the repo dialog's variables, without
// opening it. Each is skipped when the control is absent. The collateral goes into both of its
// variables.
void TRepoDeal::LoadRepoDialog() const {
    const TRepoDlgBinding& r = OrderDialogs().RepoDlg();
    if (r.FirmId) *r.FirmId = static_cast<std::int32_t>(OwnFirmId);
    if (r.CollInstrId) *r.CollInstrId = static_cast<std::int32_t>(CollInstrId);
    if (r.CollInstrId2) *r.CollInstrId2 = static_cast<std::int32_t>(CollInstrId);
    if (r.KCnt) r.KCnt->SetText(std::to_string(KCnt));
}

void TRepoDeal::DoAction(int n) {
    // Done before the command, so that the dialog's variables hold this deal's values and not
    // those of the deal shown last.
    LoadRepoDialog();
    TDeal::DoAction(n);
}

void TRepoDeal::DoDllRequest(int code) {
    // The firm and the second collateral are no fields of a deal: the
    // controls kept around the request leave them out, so they are kept here.
    const TRepoDlgBinding& r = OrderDialogs().RepoDlg();
    // Taken before LoadRepoDialog overwrites them and put back after the request. The 0 is a mere
    // filler for an absent variable, as the write back tests the same pointer.
    const std::int32_t firm = r.FirmId ? *r.FirmId : 0;
    const std::int32_t collateral = r.CollInstrId2 ? *r.CollInstrId2 : 0;
    LoadRepoDialog();
    TDeal::DoDllRequest(code);
    if (r.FirmId) *r.FirmId = firm;
    if (r.CollInstrId2) *r.CollInstrId2 = collateral;
}

// Sends the permission to substitute through the repo dialog's check box, to which MayChange is
// bound. A library request that changes nothing is answered at once with 0, or with
// NothingToDoStatus when there is no box.
void TRepoDeal::AllowChange(bool allow, bool forLibrary) {
    ICheckCtl* box = OrderDialogs().RepoDlg().CanChange;
    if (!box) {
        // Without the repo order dialog's box nothing carries the permission.
        if (forLibrary) AnswerDealRequest(Serial, NothingToDoStatus);
        return;
    }
    // Without the permission this is the second request of a command: the
    // state the command put into slot 0 stays there and travels again.
    const char commanded = StatusByte[0];
    TCommandChange change(*this);
    if (!allow) StatusByte[0] = commanded;
    box->SetChecked(allow);
    if (change.Empty()) {
        if (forLibrary) AnswerDealRequest(Serial, 0);  // allowed (or not) already
        return;
    }
    TChangeRequest request;
    request.deal = forLibrary;
    change.Send(request);
}

// Shows the repo deal in its dialog and sends the edits when the dialog answers 1. On a MarzhEnbd
// instrument, for the users named below, it opens in mode 3; otherwise it opens in mode 2, where
// the collateral and its count are taken over before the send.
void TRepoDeal::Properties() {
    const TRepoDlgBinding& r = OrderDialogs().RepoDlg();
    const std::uint32_t gid = GID, id = ObjID;
    const TInstrument* instrument = Instrument();
    // The presets go before the deal's values, which fill the edits they
    // are bound to over them: the amount, the close volume and the
    // commission are the deal's.
    if (r.VolContr) r.VolContr->SetText(FloatToTrimText(Amount, true));
    if (r.CloseVolume) r.CloseVolume->SetText(FloatToTrimText(RepoCloseVolume, true));
    if (r.Comission) r.Comission->SetText("0.00");
    ItemToControls();
    // These texts are for display and replace what ItemToControls wrote, so they have to come
    // after it.
    if (r.Yield) r.Yield->SetText(FloatToSpacedText(Yield, 4) + " %");
    if (r.FirmId) *r.FirmId = static_cast<std::int32_t>(OwnFirmId);
    if (r.CollInstrId) *r.CollInstrId = static_cast<std::int32_t>(CollInstrId);
    if (r.DealNumber) *r.DealNumber = static_cast<std::int32_t>(Serial);
    // Four places are shown when the instrument is not found.
    const int precision = instrument ? instrument->Params.VisualPrecision : 4;
    if (r.OpenPrice) r.OpenPrice->SetText(FixedText(Price, precision));
    TDlgShow show;
    show.instrumentId = InstrumentId;
    show.source = {gid, id};
    if (instrument && instrument->Params.MarzhEnbd && (IsRootOrOper() || IsBrokUser() || IsRootOrTrading())) {
        show.mode = 3;
        const int result = OrderDialogs().ShowRepoDlg(show);
        // Takes the display forms, such as the percent sign after the yield, out of the edits
        // before SendEdited compares them with the deal.
        for (ITextCtl* edit : {r.Comission, r.VolContr, r.Yield, r.CloseVolume}) Retrim(edit);
        // With a precision of 0 the two prices are left as they stand in the edits.
        if (precision != 0)
            for (ITextCtl* edit : {r.OpenPrice, r.ClosePrice}) Retrim(edit);
        TDeal* deal = dynamic_cast<TDeal*>(FindAgain(gid, id));
        if (result == 1) SendEdited(deal);
        return;
    }
    show.mode = 2;
    if (OrderDialogs().ShowRepoDlg(show) != 1) return;
    if (r.CollInstrId2 && r.CollInstrId) *r.CollInstrId2 = *r.CollInstrId;
    // The count is typed into another edit than the one KCnt is bound to; without this copy the
    // change would miss it.
    if (r.KCnt && r.ZalogCnt) r.KCnt->SetText(std::to_string(TextToInt(r.ZalogCnt->Text())));
    TDeal* deal = dynamic_cast<TDeal*>(FindAgain(gid, id));
    SendEdited(deal);
}

TTradeLogRecord TRepoDeal::ConfirmRecord(bool reject) const {
    TTradeLogRecord r = TDeal::ConfirmRecord(reject);
    r.kind = reject ? tlRejectRepoDeal : tlConfirmRepoDeal;
    const TInstrument* instrument = Instrument();
    r.closePrice = instrument ? instrument->FormatPrice(RepoClosePrice) : "???";
    r.closeDate = CloseDate;
    r.userFrom = PartnerName;
    const TItem* firm = Linked(wtFirms, PartnerFirmId);
    r.firmWith = firm ? firm->Name() : "???";
    return r;
}

DealRecord TRepoDeal::Record(const std::string& account) const {
    // Either leg is a repo deal (kind 2), and the row carries only what
    // every deal has: outside programs read the bytes past it as zero. The
    // repo's close, its collateral and which leg a deal is are in the
    // obligation's row of the repo table, found by the opening or the
    // closing deal's number.
    DealRecord r = TDeal::Record(account);
    r.kind = 2;
    // Cleared for the same reason as in the direct deal's row.
    r.code208 = 0;
    return r;
}

// ---- the report and the library

bool NextDealPair(TDealInfo& row) {
    // Steps to the next pair of the report, starting after row.index, and fills the row from it.
    // False means the end of the list, no list or no sector; the caller keeps passing the same row
    // to go on.
    const TWndInfo* list = TableWndInfo(wtDeals, false);
    if (!row.sector || !list) return false;
    for (;;) {
        ++row.index;
        if (row.index >= list->Count()) return false;
        const auto* deal = dynamic_cast<const TDeal*>(list->Item(row.index));
        if (!deal || (deal->ObjType() != TDeal::Type && deal->ObjType() != TDirDeal::Type)) continue;
        // Takes deals in state 0 from the sell side alone, so that a pair is reported once and not
        // again from its buy.
        if (deal->State != 0 || deal->Direction == 0 || deal->IsNegotiated() != row.kind) continue;
        const TInstrument* instrument = deal->Instrument();
        if (!instrument || instrument->GetSector() != row.sector) continue;
        auto sameSerial = [&](int at) -> TDeal* {
            if (at < 0 || at >= list->Count()) return nullptr;
            auto* other = dynamic_cast<TDeal*>(list->Item(at));
            return other && other->Serial == deal->Serial ? other : nullptr;
        };
        // The neighbours are tried first, as this needs no walk through the group and no boxes:
        // for row 7 these are rows 6 and 8. The bounds test in sameSerial covers the first and the
        // last row.
        const TDeal* counterpart = sameSerial(row.index - 1);
        if (!counterpart) counterpart = sameSerial(row.index + 1);
        if (!counterpart) {
            const std::uint32_t dealId = deal->ObjID;
            counterpart = deal->FindCounterpart();
            // Its boxes run nested loops, in which deals and the session's
            // lists may go: the deal is found again.
            list = TableWndInfo(wtDeals, false);
            if (!list) return false;
            deal = dynamic_cast<const TDeal*>(list->FindById(dealId));
            // If the deal went meanwhile, the instrument is null too and the search moves on to
            // the next row.
            instrument = deal ? deal->Instrument() : nullptr;
            if (!instrument) continue;
        }
        if (!counterpart) continue;
        row.deal = deal;
        row.serial = deal->Serial;
        row.quantity = deal->Quantity;
        // Worked out from quantity and price, not taken from the deal's Amount: 10 at 2.5 gives
        // 25.
        row.amount = deal->Quantity * deal->Price;
        row.price = deal->Price;
        row.instrumentCode = ColText(instrument, 4);
        row.instrumentName = instrument->ShortName;
        row.sellAccount = ColText(deal->GetTrdAcc(), 2);
        row.sellFirm = ColText(deal->Firm(), 2);
        row.buyAccount = ColText(counterpart->GetTrdAcc(), 2);
        row.buyFirm = ColText(counterpart->Firm(), 2);
        return true;
    }
}

// Passes an outside program's code to the deal with this instrument and serial, found through the
// index that Reindex keeps. False means there is no such deal; true means the deal took the
// request, even if its answer is that nothing was to be done.
bool DealDllRequest(std::uint32_t instrumentId, std::uint32_t serial, int code) {
    TTradingLists* lists = TradingLists();
    TDeal* deal = lists ? lists->FindDeal(instrumentId, serial) : nullptr;
    if (!deal) return false;
    // Whatever the request does to the deal dialogs' controls (its state,
    // the repo dialog's collateral and permission) is undone after it, for
    // a dialog that may be showing another deal meanwhile.
    const TKeptControls kept(deal->ObjType(), deal->Group());
    deal->DoDllRequest(code);
    return true;
}
