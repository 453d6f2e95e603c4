#include "orders/model/DirQuotDlgModel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/OptionText.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/DirQuots.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "orders/model/EntryEdits.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

using entryedits::Set;

namespace {

TInstrument* InstrumentOf(std::uint32_t id) { return dynamic_cast<TInstrument*>(FindItem(wtInstruments, id)); }

const TItem* FindFirm(std::int32_t id) { return id > 0 ? FindItem(wtFirms, static_cast<std::uint32_t>(id)) : nullptr; }

TFirmDirQuot* QuoteOf(const TInstrument* instrument, std::uint32_t quoteId) {
    if (!instrument || !instrument->DirQuotGroup || quoteId == 0) return nullptr;
    return dynamic_cast<TFirmDirQuot*>(instrument->DirQuotGroup->FindById(quoteId));
}

}  // namespace

TDirQuotDlgModel::TDirQuotDlgModel(const TDirQuotDlgBinding& controls, IOrderEntryHost& host, TEntryBusy& busy)
    : c_(controls), host_(host), busy_(busy) {
    c_.FirmId = &firmId_;
    grid_.assign(2, Row{});
}

void TDirQuotDlgModel::ShowFirm(std::uint32_t firmId, std::uint32_t sectorId) {
    if (running_) return;
    if (firmId == 0 || sectorId == 0) throw Exception("NULL pointer in TDirQuotDlg::ShowFirm()");
    const TFlagScope running(running_);
    TEntryBusy::Hold hold(busy_);
    state_.SetCaption("DirSav", Str(451));
    firmId_ = static_cast<std::int32_t>(firmId);
    sectorId_ = sectorId;
    FillLists();
    FillGrid();
    for (;;) {
        const int result = view_ ? view_->Exec() : 2;
        if (result != 1) break;
        // The form ran a nested loop: the firm or an instrument of the grid
        // may have gone. Without the firm there is nothing to quote; an
        // instrument gone takes its row with it, the other rows keep what
        // was typed.
        if (!FindFirm(firmId_)) {
            MsgBox(WrongIdText(), "");
            break;
        }
        if (std::any_of(lines_.begin(), lines_.end(), [](const Line& l) { return !InstrumentOf(l.instrumentId); })) {
            MsgBox(WrongIdText(), "");
            Relist();
            continue;
        }
        if (ApplyGrid()) break;
    }
    lines_.clear();
}

void TDirQuotDlgModel::Relist() {
    std::map<std::uint32_t, Row> typed;
    for (std::size_t r = 0; r < lines_.size() && r + 1 < grid_.size(); ++r) typed[lines_[r].instrumentId] = grid_[r + 1];
    const bool save = c_.DirSav && c_.DirSav->Checked();
    FillLists();
    FillGrid();
    for (std::size_t r = 0; r < lines_.size(); ++r)
        if (const auto it = typed.find(lines_[r].instrumentId); it != typed.end()) grid_[r + 1] = it->second;
    if (c_.DirSav) c_.DirSav->SetChecked(save);
}

void TDirQuotDlgModel::FillLists() {
    state_.SetCaption("form", Str(16));
    lines_.clear();
    const TWndInfo* instruments = GetWndInfo(wtInstruments, false);
    if (!instruments) throw Exception("NULL pInstrs in TDirQuotDlg::ShowFirm()");
    bool anyQuote = false;
    for (int i = 0; i < instruments->Count(); ++i) {
        const auto* instrument = dynamic_cast<const TInstrument*>(instruments->Item(i));
        const TSector* sector = instrument ? instrument->GetSector() : nullptr;
        if (!sector || sector->ObjID != sectorId_) continue;
        const TItem* quote =
            instrument->DirQuotGroup ? instrument->FindFirmDirQuot(static_cast<std::uint32_t>(firmId_)) : nullptr;
        lines_.push_back({instrument->ObjID, quote ? quote->ObjID : 0});
        anyQuote = anyQuote || quote;
    }
    // The firm's first quotations in the sector are kept by default.
    if (!anyQuote && c_.DirSav) c_.DirSav->SetChecked(true);
}

void TDirQuotDlgModel::FillGrid() {
    if (c_.Active) c_.Active->SetChecked(false);
    grid_.assign(std::max<std::size_t>(lines_.size() + 1, 2), Row{});
    grid_[0][colBuyPrice] = grid_[0][colSellPrice] = Str(241);
    grid_[0][colBuyQty] = grid_[0][colSellQty] = Str(229);
    for (std::size_t r = 0; r < lines_.size(); ++r) {
        Row& row = grid_[r + 1];
        const TInstrument* instrument = InstrumentOf(lines_[r].instrumentId);
        if (!instrument) continue;
        row[colInstrument] = instrument->Name();
        const TFirmDirQuot* q = QuoteOf(instrument, lines_[r].quoteId);
        if (!q) continue;
        const int vp = instrument->Params.VisualPrecision;
        row[colBuyPrice] = FloatToSpacedText(q->BuyPrice, vp);
        row[colBuyQty] = UIntToSpacedText(q->BuyQty);
        row[colSellPrice] = FloatToSpacedText(q->SellPrice, vp);
        row[colSellQty] = UIntToSpacedText(q->SellQty);
        row[colNote] = q->Note;
        if (c_.DirSav) c_.DirSav->SetChecked(q->DirSav != 0);
    }
}

std::optional<TCheckFailure> TDirQuotDlgModel::CheckRow(std::size_t row, Values& v, int& column) const {
    const Row& cells = grid_[row];
    // Every number is read as it is shown: "101,5" or "1e5" is refused,
    // never sent as something else. A price may be below zero; a count
    // may not, nor run past the 32 bits it is sent in.
    const std::pair<Column, bool> numbers[] = {
        {colBuyPrice, true}, {colBuyQty, false}, {colSellPrice, true}, {colSellQty, false}};
    double read[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto [col, price] = numbers[i];
        const std::optional<double> n = TypedNumber(cells[col], price, price);
        if (!n || (!price && *n > 4294967295.0)) {
            column = col;
            return TCheckFailure{Str(price ? 768 : 774), "", true};
        }
        read[i] = *n;
    }
    v.buyPrice = read[0];
    v.buyQty = static_cast<std::uint32_t>(read[1]);
    v.sellPrice = read[2];
    v.sellQty = static_cast<std::uint32_t>(read[3]);
    // The server keeps 50 characters of a note.
    v.note = FirstChars(cells[colNote], 50);
    if ((v.buyPrice == 0) != (v.buyQty == 0)) {
        column = colBuyPrice;
        return TCheckFailure{"Buy Price or Quantity not entered", "", false};
    }
    if ((v.sellPrice == 0) != (v.sellQty == 0)) {
        column = colSellPrice;
        return TCheckFailure{"Sell Price or Quantity not entered", "", false};
    }
    return std::nullopt;
}

void TDirQuotDlgModel::ToControls(const Values& v) {
    Set(c_.BuyPrice, FloatToTrimText(v.buyPrice, true));
    Set(c_.BuyQty, std::to_string(v.buyQty));
    Set(c_.SellPrice, FloatToTrimText(v.sellPrice, true));
    Set(c_.SellQty, std::to_string(v.sellQty));
    Set(c_.Note, v.note);
}

bool TDirQuotDlgModel::ApplyGrid() {
    std::vector<Values> values(lines_.size());
    if (!ReadGrid(values)) return false;
    const Plan plan = PlanOf(values);
    // The rows' changes go out first, inactive.
    SendChanges(values, plan);
    if (!plan.someOpen) {
        AppMsgBox(Str(793), Str(792), MB_OK);
        return true;
    }
    // Trading open somewhere: every row renewed, active. The question comes
    // after the changes have gone: Cancel takes none of them back.
    if (!plan.tradingChanged && AppMsgBox(Str(791), Str(792), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return false;
    RenewActive(values);
    return true;
}

bool TDirQuotDlgModel::ReadGrid(std::vector<Values>& values) {
    for (std::size_t r = 0; r < lines_.size() && r + 1 < grid_.size(); ++r) {
        int column = colBuyPrice;
        if (std::optional<TCheckFailure> failure = CheckRow(r + 1, values[r], column)) {
            if (view_) view_->SelectCell(static_cast<int>(r + 1), column);
            MsgBox(failure->text, "");
            return false;
        }
    }
    if (!lines_.empty() && (!host_.LoggedIn() || !host_.Context().ProtocolServices())) {
        MsgBox(TOrderDlgModel::NotConnectedText(), "");
        return false;
    }
    return true;
}

TDirQuotDlgModel::Act TDirQuotDlgModel::ActOf(const Values& v, const TFirmDirQuot* q, bool save) {
    if (v.Empty()) return q ? Act::Delete : Act::None;
    if (!q) return Act::Create;
    const bool changed = !Fix4Equal(v.buyPrice, q->BuyPrice) || v.buyQty != q->BuyQty ||
                         !Fix4Equal(v.sellPrice, q->SellPrice) || v.sellQty != q->SellQty ||
                         (q->DirSav != 0) != save || q->Note != v.note;
    return changed ? Act::Change : Act::None;
}

// What changed, decided before anything is sent: the wait for one request's
// answer may bring the server's updates of the quotations.
TDirQuotDlgModel::Plan TDirQuotDlgModel::PlanOf(const std::vector<Values>& values) const {
    Plan plan;
    plan.acts.assign(lines_.size(), Act::None);
    const bool save = c_.DirSav && c_.DirSav->Checked();
    for (std::size_t r = 0; r < lines_.size(); ++r) {
        const TInstrument* instrument = InstrumentOf(lines_[r].instrumentId);
        if (!instrument) continue;
        plan.acts[r] = ActOf(values[r], QuoteOf(instrument, lines_[r].quoteId), save);
        const int state = instrument->StateCode();
        if ((state == isTrading || state == isSpecialTrading) && plan.acts[r] != Act::None) plan.tradingChanged = true;
        if (state != isClosed) plan.someOpen = true;
    }
    return plan;
}

void TDirQuotDlgModel::SendChanges(const std::vector<Values>& values, const Plan& plan) {
    if (c_.Active) c_.Active->SetChecked(false);
    for (std::size_t r = 0; r < lines_.size(); ++r) {
        ToControls(values[r]);
        switch (plan.acts[r]) {
        case Act::Delete: Delete(lines_[r].instrumentId, lines_[r].quoteId); break;
        case Act::Create: Create(lines_[r].instrumentId); break;
        case Act::Change: Change(lines_[r].instrumentId, lines_[r].quoteId); break;
        case Act::None: break;
        }
    }
}

void TDirQuotDlgModel::RenewActive(const std::vector<Values>& values) {
    if (c_.Active) c_.Active->SetChecked(true);
    for (std::size_t r = 0; r < lines_.size(); ++r) {
        ToControls(values[r]);
        // The firm's quotation of the row as it is now: one the changes
        // above made for a new row is withdrawn too, rather than left behind
        // as an inactive twin of the active one made next; one they withdrew
        // already is not withdrawn again.
        const TInstrument* instrument = InstrumentOf(lines_[r].instrumentId);
        const TItem* now = instrument && instrument->DirQuotGroup
                               ? instrument->FindFirmDirQuot(static_cast<std::uint32_t>(firmId_))
                               : nullptr;
        if (now) Delete(lines_[r].instrumentId, now->ObjID);
        if (!values[r].Empty()) Create(lines_[r].instrumentId);
    }
}

bool TDirQuotDlgModel::Delete(std::uint32_t instrumentId, std::uint32_t quoteId) {
    // Found again: an earlier request's wait may have taken it.
    TFirmDirQuot* q = QuoteOf(InstrumentOf(instrumentId), quoteId);
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    if (!q || !protocol) return false;
    protocol->ProcDelAction(*q);
    return true;
}

bool TDirQuotDlgModel::Change(std::uint32_t instrumentId, std::uint32_t quoteId) {
    TFirmDirQuot* q = QuoteOf(InstrumentOf(instrumentId), quoteId);
    if (!q) return Create(instrumentId);
    SendChange(*q);
    return true;
}

bool TDirQuotDlgModel::Create(std::uint32_t instrumentId) {
    TInstrument* instrument = InstrumentOf(instrumentId);
    IProtocolServices* protocol = host_.Context().ProtocolServices();
    // A quotation names its firm: none is made for a firm gone meanwhile.
    if (!instrument || !instrument->DirQuotGroup || !protocol || !host_.LoggedIn() || !FindFirm(firmId_)) return false;
    TItemPtr quote = TItemReg::NewItem(TFirmDirQuot::Type, 0, instrument->DirQuotGroup);
    if (!quote) throw Exception("NULL pFirmDirQuot in TDirQuotDlg constructor");
    quote->ControlsToItem();
    return protocol->ProcCrtAction(std::move(quote), {});
}
