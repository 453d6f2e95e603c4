/*
 * Turns the entries of a positions file into rows matched against the terminal's live items, and
 * turns those rows into change or create requests. AddEntry resolves an entry through GetAcc and
 * appends a row. A load then draws row indexes from NextLoadRow for SendRow and Progress, and
 * UpdateAccount refreshes rows when a position arrives or changes. The methods share rows_ and two
 * maps of indexes into it, so rows may be appended or cleared together, but removing or reordering
 * single ones would leave those indexes pointing at the wrong rows.
 */
#include "documents/model/PositionsModel.h"

#include <unordered_set>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/Numbers.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "core/ItemReg.h"
#include "market/AccountDialogs.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/TradingSupport.h"

namespace positions {

namespace {

// What a load tells apart from no change at all.
constexpr double kSendTolerance = 0.001;
// What the client sums may exceed the own account's client money by.
constexpr double kSumTolerance = 0.0001;

const TTrdAcc* OwnerAccount(const TPosAcc& position) {
    // Read from the group: a new position is read before it joins it.
    const TItemGroup* group = position.Group();
    // Null when the position stands in no group or the group's owner is no trade account; callers
    // test for both at once.
    return group ? dynamic_cast<const TTrdAcc*>(group->Owner()) : nullptr;
}

// The flags are tried in order and the first one set gives the label. An empty result means a
// position in an instrument, and Fill relies on that to show the instrument's name instead.
std::string MoneyLabel(const TPosAcc& p) {
    if (p.KZT) return "KZT(счет ЦД)";
    if (p.KZT_CLNT) return "KZT (клиентский счет ЦД)";
    if (p.KZT_ISMT) return "KZT (счет МСПД)";
    if (p.KZT_CLNTISMT) return "KZT (клиентский счет МСПД)";
    return {};
}

// Expects a name that IsMoneyCode has accepted: the last return takes whatever the three
// comparisons leave, so any other text would be treated as the fourth code. The result may be
// null, which GetAcc refuses.
const TPosAcc* MoneyPosition(const TTrdAcc& account, const std::string& name) {
    if (name == MoneyCodes[0]) return account.GetKztPos();
    if (name == MoneyCodes[1]) return account.GetKztClntPos();
    if (name == MoneyCodes[2]) return account.GetKztIsmtPos();
    return account.GetKztClntIsmtPos();
}

bool IsMoneyCode(const std::string& name) {
    for (std::string_view code : MoneyCodes)
        if (name == code) return true;
    return false;
}

// An instrument without a market gives 0, so in GetAcc it matches only an account whose kind is 0
// as well.
int MarketKindOf(const TInstrument& instrument) {
    const TMarket* market = instrument.GetMarket();
    return market ? market->Kind() : 0;
}

// Null when the number is no longer found or belongs to an item of another type. Callers look the
// position up at each use and keep the number, not the pointer.
TPosAcc* PositionOf(std::uint32_t id) { return dynamic_cast<TPosAcc*>(FindItem(wtPosAccounts, id)); }

// The incoming position of the first own trade account of a market kind
// that has the money position; 0 when none has.
double OwnClientMoney(int kind, TPosAcc* (TTrdAcc::*find)() const) {
    TItemGroup* accounts = TrdAccGroup();
    GroupCount(accounts);
    for (TItem* item : accounts->Items()) {
        const auto* account = dynamic_cast<const TTrdAcc*>(item);
        // An own account of the right kind but without the money position does not end the search;
        // the next one is tried.
        if (!account || !account->Own || account->MarketKind() != kind) continue;
        if (const TPosAcc* money = (account->*find)()) return money->InPos;
    }
    // With 0 as the limit, CheckSums fails on a client sum above the 0.0001 tolerance.
    return 0;
}

}  // namespace

// The two index maps must go together with rows_, since they hold positions in it. Emptying
// accounts_ is what makes MakeMaps read the trade accounts again at the next entry.
void TPositionsModel::Clear() {
    rows_.clear();
    positionRows_.clear();
    newRows_.clear();
    accounts_.clear();
}

const TInstrument* TPositionsModel::LastInstrument(const std::string& code) {
    // The list as it is now: an instrument that arrived since the last
    // entry is found; the last of a code wins.
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    // Walking from the end makes the first hit the last instrument of that code. Without a list
    // the index starts at -1 and the loop does not run, so the answer is null.
    for (int i = list ? list->Count() - 1 : -1; i >= 0; --i)
        if (const auto* instrument = dynamic_cast<const TInstrument*>(list->Item(i)); instrument && instrument->ExtCode == code)
            return instrument;
    return nullptr;
}

// Maps the code to the account's number, not to a pointer, so GetAcc has to find the account again
// and notices when it has gone.
void TPositionsModel::MakeMaps() {
    // Made once per file, but again at each entry while it holds nothing:
    // the trade accounts may arrive between two entries.
    if (!accounts_.empty()) return;
    // A later account with the same code takes the place of an earlier one.
    if (const TWndInfo* list = TableWndInfo(wtTrdAccounts, false))
        for (int i = 0; i < list->Count(); ++i)
            if (const auto* account = dynamic_cast<const TTrdAcc*>(list->Item(i)))
                accounts_[account->AccName] = account->ObjID;
}

// The window type of the result tells AddEntry what to do: wtPosAccounts names an existing
// position to change, wtTrdAccounts the account in which a position is to be created, and none
// means the entry is refused.
std::optional<TPositionsModel::TFound> TPositionsModel::GetAcc(const std::string& code, const std::string& name) {
    if (code.empty()) return std::nullopt;
    MakeMaps();
    const auto known = accounts_.find(code);
    if (known == accounts_.end()) return std::nullopt;
    const auto* account = dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, known->second));
    if (!account) return std::nullopt;
    if (IsMoneyCode(name)) {
        // Money positions are never created from the file.
        const TPosAcc* money = MoneyPosition(*account, name);
        if (!money) return std::nullopt;
        return TFound{wtPosAccounts, money->ObjID};
    }
    if (!TableWndInfo(wtInstruments, false)) throw Exception("NULL pInfo in TfXMLPos::GetAcc()");
    const TInstrument* instrument = LastInstrument(name);
    // The market kinds must agree even when the code is known: an instrument of kind 2 named under
    // an account of kind 1 is refused, not created.
    if (!instrument || MarketKindOf(*instrument) != account->MarketKind()) return std::nullopt;
    if (const TItemGroup* group = account->PosAccGroup())
        for (TItem* item : group->Items()) {
            const auto* p = dynamic_cast<const TPosAcc*>(item);
            if (p && p->Instr == name && !p->KZT && !p->KZT_CLNT) return TFound{wtPosAccounts, p->ObjID};
        }
    // Reached when the account has no position group or none of its positions matches the
    // instrument; the row then stands for the trade account.
    return TFound{wtTrdAccounts, account->ObjID};
}

std::optional<std::string> TPositionsModel::AddEntry(const TEntry& entry) {
    const std::optional<TFound> found = GetAcc(entry.code, entry.name);
    if (!found) {
        std::string line = "Торговый счет ";
        line += entry.code;
        line += " не найден, \nлибо не соответствует типу рынка для инструмента ";
        line += entry.name;
        return line;
    }
    TRow row;
    row.wndType = found->wndType;
    row.objId = found->objId;
    row.code = entry.code;
    row.name = entry.name;
    if (found->wndType == wtPosAccounts) {
        // Stored before Fill runs, because Fill takes the new value from this map and not from the
        // row. A second entry for the same position overwrites the first one's value here.
        newIncoming_[found->objId] = entry.value;
        // The size before the append is the index the new row is about to get.
        positionRows_[found->objId].push_back(rows_.size());
        rows_.push_back(row);
        // Only the new row is filled: an earlier row of the same position
        // shows the value it was read with until the position changes.
        if (const TPosAcc* position = PositionOf(found->objId)) Fill(rows_.back(), *position);
        return std::nullopt;
    }
    row.status = 'N';
    row.account = entry.code;
    row.instrument = entry.name;
    row.current.assign(1, '0');
    // Only the text is cut to two decimals; row.value beside it keeps the full number for Values
    // and the create request.
    row.next = FloatToSpacedText(entry.value, 2);
    row.value = entry.value;
    // Each row keeps the value it was read with.
    newRows_[{row.objId, row.name}].push_back(rows_.size());
    rows_.push_back(row);
    return std::nullopt;
}

// Rewrites everything a row shows from the live position, and also turns a row that stood for a
// trade account into one for the position. The entry's own code and name are left as the file gave
// them.
void TPositionsModel::Fill(TRow& row, const TPosAcc& position) const {
    row.wndType = wtPosAccounts;
    row.objId = position.ObjID;
    const TTrdAcc* account = OwnerAccount(position);
    row.account = account ? account->AccName : std::string();
    row.instrument = MoneyLabel(position);
    if (row.instrument.empty()) {
        const auto* instrument = dynamic_cast<const TInstrOwner*>(position.OwnerInstrument());
        row.instrument = instrument ? instrument->ShortName : position.Instr;
    }
    const auto kept = newIncoming_.find(position.ObjID);
    row.current = FloatToSpacedText(position.InPos, 2);
    row.next = FloatToSpacedText(kept == newIncoming_.end() ? 0.0 : kept->second, 2);
    // The shown texts are compared, not the numbers, so a difference that does not show at two
    // decimals gives 'L', and SendRow sends nothing for such a row.
    row.status = row.current != row.next ? 'D' : 'L';
}

const TTrdAcc* TPositionsModel::TradeAccountOf(const TRow& row) const {
    if (row.wndType == wtTrdAccounts) return dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, row.objId));
    const TPosAcc* position = row.wndType == wtPosAccounts ? PositionOf(row.objId) : nullptr;
    return position ? OwnerAccount(*position) : nullptr;
}

// A position to create counts as going from 0 to the row's own value. For an existing position the
// current value is read live, so it follows server updates between two calls, while the new one
// comes from newIncoming_.
std::optional<std::pair<double, double>> TPositionsModel::Values(const TRow& row) const {
    if (row.wndType == wtTrdAccounts) {
        if (!FindItem(wtTrdAccounts, row.objId)) return std::nullopt;
        return std::make_pair(0.0, row.value);
    }
    const TPosAcc* position = row.wndType == wtPosAccounts ? PositionOf(row.objId) : nullptr;
    if (!position) return std::nullopt;
    const auto kept = newIncoming_.find(row.objId);
    return std::make_pair(position->InPos, kept == newIncoming_.end() ? 0.0 : kept->second);
}

TCheck TPositionsModel::CheckSums() const {
    // The count is not used: the call is here for the exception it raises when the trade accounts
    // are missing, before anything is summed.
    GroupCount(TrdAccGroup());
    // Summed over the rows: a position named twice counts twice.
    double stock = 0, stockIsmt = 0, futures = 0;
    for (int i = 0; i < RowCount(); ++i) {
        const TRow& row = Row(i);
        const TTrdAcc* account = TradeAccountOf(row);
        const auto values = Values(row);
        if (!account || !values) continue;
        const double next = values->second;
        if (account->MarketKind() == 2) futures += next;
        const TPosAcc* position = row.wndType == wtPosAccounts ? PositionOf(row.objId) : nullptr;
        // A position still to be created has no money flags to read, so it stops here and adds
        // nothing to the two stock sums.
        if (!position || account->MarketKind() != 1 || account->Own) continue;
        if (position->KZT) stock += next;
        if (position->KZT_ISMT) stockIsmt += next;
    }
    // The tolerance absorbs rounding in the sums: 100.00005 against a limit of 100 gives 99.99995
    // and passes, while 100.0002 gives 100.0001 and fails.
    if (stock - kSumTolerance > OwnClientMoney(1, &TTrdAcc::GetKztClntPos) ||
        stockIsmt - kSumTolerance > OwnClientMoney(1, &TTrdAcc::GetKztClntIsmtPos))
        return TCheck::Stock;
    if (futures - kSumTolerance > OwnClientMoney(2, &TTrdAcc::GetKztClntPos)) return TCheck::Futures;
    return TCheck::Passed;
}

std::string TPositionsModel::CheckMessage(TCheck check) {
    switch (check) {
    case TCheck::Stock: return "Сумма клиентских счетов превышает входящую на агрегированном счете (Фондовая секция)";
    case TCheck::Futures: return "Сумма клиентских счетов превышает входящую на агрегированном счете (Срочная секция)";
    case TCheck::Passed: break;
    }
    return {};
}

// With row 0 going from 100 to 150 and row 1 from 200 to 50, the first call returns 1, the
// decrease, the second starts pass 2 and returns 0, and the third returns none. The cursor then
// stays at pass 3, so further calls also return none. Values are read afresh in each pass, so a
// row whose position has meanwhile reached its new value is not handed on again.
std::optional<int> TPositionsModel::NextLoadRow(TLoadCursor& cursor) const {
    for (; cursor.pass <= 2; ++cursor.pass, cursor.next = 0)
        while (cursor.next < RowCount()) {
            // The cursor moves on before the row is judged, so a returned or skipped row is not
            // looked at twice in one pass.
            const int i = cursor.next++;
            const auto values = Values(Row(i));
            if (!values) continue;
            const auto [current, next] = *values;
            if (cursor.pass == 1 ? current - next > kSendTolerance : next - current > kSendTolerance) return i;
        }
    return std::nullopt;
}

std::optional<std::string> TPositionsModel::Progress(TLoadCursor& cursor, int row) const {
    // Ten calls only count; the eleventh resets the counter and gives the text. The number shown
    // is the row's place in the grid, not how many were handled: index 10 of 25 rows reads 11 of
    // 26.
    if (++cursor.handled <= 10) return std::nullopt;
    cursor.handled = 0;
    // Grid rows: the header is row 0.
    const std::string at = std::to_string(row + 1), of = std::to_string(RowCount() + 1);
    return Lang("обработано ", "processed ") + at + Lang(" счетов из ", " accounts from ") + of;
}

bool TPositionsModel::SendRow(int i, TRequestOutcome answered) {
    const TRow& row = Row(i);
    if (row.status == 'L') return false;
    IProtocolServices* protocol = context_.ProtocolServices();
    const TPosAccDlgBinding& controls = context_.AccountDialogs().PosAccDlg();
    const auto values = Values(row);
    if (!protocol || !controls.Instr || !controls.InPos || !values) return false;
    // Every decimal of the new value, as the dialog's edit carries a number.
    const std::string value = FloatToTrimText(values->second, true);
    if (row.wndType == wtPosAccounts) {
        TPosAcc* position = PositionOf(row.objId);
        // The dialog may be showing another position: its edits come back.
        const TKeptControls kept(TPosAcc::Type, position->Group());
        // Taken before the edit is set, so that the new text is what makes up the change; Empty()
        // is asked only afterwards.
        const TCommandChange change(*position);
        controls.InPos->SetText(value);
        if (change.Empty()) return false;
        TChangeRequest request;
        request.outcome = std::move(answered);
        change.Send(request);
        return true;
    }
    const auto* account = dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, row.objId));
    TItemGroup* group = account ? account->PosAccGroup() : nullptr;
    TItem* proto = TItemReg::Prototype(TPosAcc::Type);
    if (!group || !proto) return false;
    const TKeptControls kept(TPosAcc::Type, group);
    proto->CopyFrom(nullptr);
    proto->ItemToControls();
    // The code and value are set after the prototype has filled the controls, so that it does not
    // overwrite them. The new item then takes its fields from the controls, which makes this order
    // binding.
    controls.Instr->SetText(row.name);
    controls.InPos->SetText(value);
    TItemPtr created = TItemReg::NewItem(TPosAcc::Type, 0, group);
    if (!created) return false;
    created->ControlsToItem();
    TCreateRequest request;
    request.outcome = std::move(answered);
    // Ownership of the new item passes to the protocol here; it must not be touched afterwards.
    return protocol->ProcCrtAction(std::move(created), request);
}

// An existing position is opened with its own account; a position to create is preset with the
// row's trade account, instrument and value. An instrument that is no longer listed is passed as
// 0.
int TPositionsModel::EditRow(int i) {
    const TRow& row = Row(i);
    int answer = 0;
    if (TPosAcc* position = row.wndType == wtPosAccounts ? PositionOf(row.objId) : nullptr) {
        const TTrdAcc* account = OwnerAccount(*position);
        answer = context_.AccountDialogs().ShowPosAccDlgPreset(position, account ? account->ObjID : 0, 0, 0);
    } else if (row.wndType == wtTrdAccounts && FindItem(wtTrdAccounts, row.objId)) {
        // The instrument by its code, as the row was matched.
        const TInstrument* listed = LastInstrument(row.name);
        const std::uint32_t instrument = listed ? listed->ObjID : 0;
        answer = context_.AccountDialogs().ShowPosAccDlgPreset(nullptr, row.objId, instrument, row.value);
    }
    const ITextCtl* sent = context_.AccountDialogs().PosAccDlg().InPos;
    // Rows stay while the dialog is up: only the next file replaces them.
    if (answer == 1 && sent && i < RowCount()) {
        TRow& edited = rows_[static_cast<std::size_t>(i)];
        edited.value = TextToFloat(sent->Text());
        edited.next = FloatToSpacedText(edited.value, 2);
    }
    return answer;
}

// Handles rows already tied to the position first and rows waiting for its creation second, so
// that a row moved from the second group to the first is not reported twice in one call.
std::vector<int> TPositionsModel::UpdateAccount(const TPosAcc& position) {
    std::vector<int> changed;
    if (const auto own = positionRows_.find(position.ObjID); own != positionRows_.end())
        for (std::size_t i : own->second) {
            Fill(rows_[i], position);
            changed.push_back(static_cast<int>(i));
        }
    const TTrdAcc* account = OwnerAccount(position);
    if (!account || position.IsMoney()) return changed;
    // Extracting removes the waiting rows from newRows_, so the next update of this position finds
    // them through positionRows_ alone. The key pairs account and instrument code, the same pair
    // AddEntry stored.
    auto created = newRows_.extract({account->ObjID, position.Instr});
    if (created.empty()) return changed;
    // The position created for these rows: its new value is theirs, and
    // they stand for it from now on.
    std::vector<std::size_t>& own = positionRows_[position.ObjID];
    for (std::size_t i : created.mapped()) {
        // The value moves from the row to the map before Fill, which would otherwise show 0 as the
        // new value.
        newIncoming_[position.ObjID] = rows_[i].value;
        Fill(rows_[i], position);
        own.push_back(i);
        changed.push_back(static_cast<int>(i));
    }
    return changed;
}

}  // namespace positions
