#include "dbexport/model/ArchiveRows.h"

#include "market/Deals.h"
#include "market/DirectOrders.h"
#include "market/Orders.h"
#include "market/RepoOrders.h"

namespace dbexport {
namespace {

// The values of one row, column by column, in the table's order.
class TRowValues {
public:
    TRowValues(TArchiveRow& row, const TArchiveTable& table, std::vector<std::string>* notes)
        : row_(row), table_(table), notes_(notes) {}
    //! The object number, unsigned: rows are looked up by it.
    TRowValues& Id(std::uint32_t v) { return Put(TValue::Of(v)); }
    //! An unsigned 32-bit field, written signed as every 32-bit value.
    TRowValues& U(std::uint32_t v) { return Put(SignedValue(v)); }
    TRowValues& S(std::int32_t v) { return Put(TValue::Of(v)); }
    TRowValues& B(char v) { return Put(ByteValue(v)); }
    TRowValues& Fix(double v) { return Put(FixValue(v, notes_, Column())); }
    TRowValues& Whole(double v) { return Put(WholeValue(v, notes_, Column())); }
    TRowValues& Product(std::uint32_t quantity, double price) {
        return Put(ProductValue(quantity, price, notes_, Column()));
    }
    TRowValues& Text(const std::string& v) { return Put(TValue::TextOf(v)); }
    //! An empty text is NULL: the comment of repo, direct and market orders.
    TRowValues& TextOrNull(const std::string& v) { return v.empty() ? Null() : Text(v); }
    TRowValues& Null() { return Put({}); }
    TRowValues& Zero() { return Put(TValue::Of(0)); }

private:
    TRowValues& Put(TValue v) {
        row_.values.push_back(std::move(v));
        return *this;
    }
    //! The column the next value goes to, for the notes.
    const char* Column() const {
        const std::size_t at = row_.values.size();
        return at < table_.columns.size() ? table_.columns[at].name : "";
    }
    TArchiveRow& row_;
    const TArchiveTable& table_;
    std::vector<std::string>* notes_;
};

// OWNID to DOHOD, which every order table begins with after ID.
void OrderHead(TRowValues& v, const TOrder& o, bool emptyCommentIsNull) {
    v.U(o.GID).U(o.Number).U(o.UserId);
    if (emptyCommentIsNull)
        v.TextOrNull(o.Text);
    else
        v.Text(o.Text);
    v.U(o.TrdAccId).B(o.Direction).Fix(o.Price).U(o.Quantity).U(o.RestQuantity).S(o.State).S(o.RegTime);
    v.S(o.RegDate).S(o.Fiz).S(o.Ord).Fix(o.AverPrice).Fix(o.VolContr).S(o.Tran).B(o.Razdel).Fix(o.Yield);
}

// DELTIME, DELDATE and the remover of a removed order; NULL for an active one.
template <class Removed>
void Removal(TRowValues& v, const TItem& item) {
    if (const auto* r = dynamic_cast<const Removed*>(&item))
        v.S(r->RemTime).S(r->RemDate).U(r->RemUserId);
    else
        v.Null().Null().Null();
}

void LimitOrder(TRowValues& v, const TItem& item) {
    const auto& o = dynamic_cast<const TLimOrder&>(item);
    OrderHead(v, o, false);
    v.U(o.Hidden).U(o.QuotQuantity).S(o.ExpTime).S(o.ExpDate).B(o.MM).B(o.AuxFlag);
    v.Whole(o.TOD_Price).Whole(o.TOD_Volume).Whole(o.TOM_SPT_Price).Whole(o.TOM_SPT_Volume).B(o.Period11);
    Removal<TDelLimOrder>(v, item);
}

void RepoOrder(TRowValues& v, const TItem& item) {
    const auto& o = dynamic_cast<const TRepoOrder&>(item);
    OrderHead(v, o, true);
    v.U(o.FromFirmId).U(o.ToFirmId).U(o.AnsweredId).Fix(o.ClosePrice).S(o.CloseDate).B(o.CurrGrp);
    v.U(o.CollInstrId).U(o.ZalogCnt).Zero().Fix(o.RiskLevel).Fix(o.RepoTax).Fix(o.CloseVolume);
    Removal<TDelRepoOrder>(v, item);
}

void DirectOrder(TRowValues& v, const TItem& item) {
    const auto& o = dynamic_cast<const TDirOrder&>(item);
    OrderHead(v, o, true);
    v.U(o.FromFirmId).U(o.ToFirmId).U(o.AnsweredId).S(o.PayDate).B(o.Settlement);
    v.Text(o.v_date).Text(o.v_place).Fix(o.v_proc).Text(o.v_dop).Text(o.v_aval).Text(o.v_nom);
    Removal<TDelDirOrder>(v, item);
}

void MarketOrder(TRowValues& v, const TItem& item) {
    const auto& o = dynamic_cast<const TTrdOrder&>(item);
    OrderHead(v, o, true);
    v.B(o.TotalVolumeOnly).B(o.OnePriceOnly).B(o.ClearRest);
    Removal<TDelTrdOrder>(v, item);
}

// The 34 columns every deal table begins with after ID; the volume of a
// direct or repo deal is its money (quantity × price), of an exchange deal
// its quantity.
void DealHead(TRowValues& v, const TDeal& d, bool volumeInMoney) {
    v.U(d.GID).U(d.TrdAccId).U(d.Serial).U(d.OrdSerial).Zero().Zero().B(d.Direction).Fix(d.Price);
    if (volumeInMoney)
        v.Product(d.Quantity, d.Price);
    else
        v.U(d.Quantity);
    v.B(d.State).Text(d.UserNick).Fix(d.Comission).Fix(d.Tax).S(d.Time).S(d.Date).Zero().S(d.FizId);
    v.S(d.OrderId).Fix(d.AccInt).Fix(d.Yield).Fix(d.Amount).S(d.SettlDate).B(d.Razdel).B(d.DutyMM);
    v.B(d.Frankfurt).B(d.Swop).Fix(d.OpenPrice).Fix(d.OpenVolume).Fix(d.ClosePrice).Fix(d.CloseVolume);
    v.S(d.SettledTime).S(d.SettledDate).Fix(d.AverPrice).U(d.TransitId);
}

void Deal(TRowValues& v, const TItem& item) { DealHead(v, dynamic_cast<const TDeal&>(item), false); }

void DirectDeal(TRowValues& v, const TItem& item) {
    const auto& d = dynamic_cast<const TDirDeal&>(item);
    DealHead(v, d, true);
    v.Text(d.PartnerName).Text(d.PartnerFirmName).B(d.Settlement).Text(d.v_date).Text(d.v_place);
    v.Fix(d.v_proc).Text(d.v_dop).Text(d.v_aval).Text(d.v_nom);
}

void RepoDeal(TRowValues& v, const TItem& item) {
    const auto& d = dynamic_cast<const TRepoDeal&>(item);
    DealHead(v, d, true);
    v.Text(d.PartnerName).U(d.OwnFirmId).U(d.PartnerFirmId).Fix(d.GetDouble1()).S(d.CloseDate).B(d.IsClose);
    v.B(d.CurrGrp).U(d.CollInstrId).U(d.KCnt).Fix(d.CollPrice).B(d.MayChange).Fix(d.RepoOpenPrice);
    v.S(d.OpenDate).Zero().Fix(d.RiskLevel).Fix(d.RepoTax).Fix(d.RepoCloseVolume);
}

}  // namespace

std::optional<TArchiveRow> BuildRow(const TItem& item, std::vector<std::string>* notes) {
    const TPass* pass = PassForType(item.ObjType());
    if (!pass || item.ObjID == 0) return std::nullopt;
    TArchiveRow row;
    row.id = item.ObjID;
    row.type = item.ObjType();
    row.values.reserve(pass->table->columns.size());
    TRowValues v(row, *pass->table, notes);
    v.Id(item.ObjID);
    switch (pass->kind) {
    case TPassKind::LimitOrders: LimitOrder(v, item); break;
    case TPassKind::RepoOrders: RepoOrder(v, item); break;
    case TPassKind::DirectOrders: DirectOrder(v, item); break;
    case TPassKind::MarketOrders: MarketOrder(v, item); break;
    case TPassKind::Deals: Deal(v, item); break;
    case TPassKind::DirectDeals: DirectDeal(v, item); break;
    case TPassKind::RepoDeals: RepoDeal(v, item); break;
    }
    if (pass->orders) {
        // The main schema is asked for the serial number as it is; the
        // archive holds it as the row writes it, signed.
        const std::uint32_t serial = dynamic_cast<const TOrder&>(item).Number;
        row.mainKey = serial;
        row.archiveKey = static_cast<std::int32_t>(serial);
    } else {
        row.mainKey = row.archiveKey = item.ObjID;
    }
    return row;
}

}  // namespace dbexport
