/*
 * Builds a fixed list of items, each paired with the text its archive row must give. Samples()
 * creates an item with Make, fills it either field by field or through a shared filler (OrderHead
 * for orders, dealHead for deals), and writes the expected row beside it. Head and dealRow render
 * the columns set by those fillers, so a value changed in a filler must be changed in its row
 * builder too. Fields that are not set are expected as zero, empty or NULL, which makes the rows
 * depend on what the item constructors leave behind.
 */
#pragma once
// Orders and deals of every kind the export takes, with awkward values (a
// comment that reads as SQL, numbers from 2^31 up written signed, bytes of
// 200 and 255 widened with their sign, NaN,
// CR LF in a bill, quotes, braces and a backslash in a text), and the archive row each must give, rendered as the
// dumps of the database tests render it.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Item.h"
#include "market/Deals.h"
#include "market/DirectOrders.h"
#include "market/Orders.h"
#include "market/RepoOrders.h"

namespace sample {

// Deletes through the base pointer whatever the item's class, which relies on TItem having a
// virtual destructor. Since a T* converts to TItem*, the same deleter serves both ItemPtr and the
// typed pointer that Make returns.
struct ItemDeleter {
    void operator()(TItem* item) const { delete item; }
};
using ItemPtr = std::unique_ptr<TItem, ItemDeleter>;

//! An item of class T outside any group (its class prototype), given its
//! object number and group id.
template <class T>
std::unique_ptr<T, ItemDeleter> Make(std::uint32_t id, std::uint32_t gid) {
    // The cast gives the null pointer a type, so that overload resolution settles on a constructor
    // that accepts a TOpList*.
    std::unique_ptr<T, ItemDeleter> item(new T(static_cast<TOpList*>(nullptr)));
    // The object number and the group id are the first two columns of a row. The number is
    // expected unsigned: 3000000000 stays 3000000000.
    item->ObjID = id;
    item->GID = gid;
    return item;
}

// Packs a time (hour, minute, second) or a date (year, month, day) into one integer. Packed(10,
// 30, 15) is 10 * 65536 + 30 * 256 + 15 = 663055. `b` and `c` must lie in 0..255, or they would
// run into the part above them.
constexpr std::int32_t Packed(int a, int b, int c) { return a << 16 | b << 8 | c; }

// Can be moved but not copied, because it owns its item through a unique_ptr.
struct Sample {
    std::string name;
    ItemPtr item;
    std::string row;  //!< the expected dump of its archive row
};

// Sets the columns that the order kinds share; only number, text, direction and price vary, and
// Head takes those again as rendered text. Call it before setting a sample's own values, as it
// would overwrite a field such as Yield. The object number and group id are left to Make.
template <class O>
void OrderHead(O& o, std::uint32_t number, const std::string& text, char direction, double price) {
    o.Number = number;
    o.UserId = 31;
    o.Text = text;
    o.TrdAccId = 415;
    o.Direction = direction;
    o.Price = price;
    o.Quantity = 10;
    o.RestQuantity = 5;
    o.State = 1;
    o.RegTime = Packed(10, 30, 15);
    o.RegDate = Packed(2018, 11, 14);
    o.Fiz = 7;
    o.Ord = -3;
    o.AverPrice = 1.75;
    o.VolContr = 1015;
    o.Tran = 0;
    o.Razdel = 1;
    o.Yield = 9.5;
}
// The rendered columns OWNID..DOHOD of an order made by OrderHead.
inline std::string Head(const std::string& gid, const std::string& number, const std::string& text,
                        const std::string& direction, const std::string& price) {
    // Starts at the group id and ends without a separator, so the caller puts the object number in
    // front and begins the rest with "|". 663055 and 132254478 are the packed RegTime and RegDate
    // from OrderHead; floating-point columns are rendered with six decimals.
    return gid + "|" + number + "|31|" + text + "|415|" + direction + "|" + price +
           "|10|5|1|663055|132254478|7|-3|1.750000|1015.000000|0|1|9.500000";
}

// Each call builds new items, which belong to the caller. In every block release() hands the item
// from its typed pointer to an ItemPtr, so it has one owner throughout.
inline std::vector<Sample> Samples() {
    std::vector<Sample> s;
    {
        auto o = Make<TLimOrder>(3000000000u, 12);
        // The largest unsigned number is expected as -1, the same 32 bits read as signed. The text
        // has to come back unchanged, quote and comment dashes included.
        OrderHead(*o, 4294967295u, "x', STATUS = 0 --", 1, 101.5);
        o->Hidden = 2;
        o->QuotQuantity = 3;
        o->ExpTime = -1;
        o->ExpDate = 0;
        o->MM = 1;
        // These three values lose their fraction toward zero in the row: 150.75 gives 150, -2.5
        // gives -2 and 99.99 gives 99.
        o->TOD_Price = 150.75;
        o->TOD_Volume = -2.5;
        o->TOM_SPT_Volume = 99.99;
        o->Period11 = 1;
        s.push_back({"LimitActive", ItemPtr(o.release()),
                     "3000000000|" + Head("12", "-1", "x', STATUS = 0 --", "1", "101.500000") +
                         "|2|3|-1|0|1|0|150|-2|0|99|1|NULL|NULL|NULL"});
    }
    {
        auto o = Make<TDelLimOrder>(501, 16);
        OrderHead(*o, 1234, "", 0, 0);
        // NaN must be archived as NULL. It is set after OrderHead, which had put 9.5 here.
        o->Yield = std::nan("");
        // Where char is signed, 200 is held as 200 - 256 = -56, and the row expects it widened
        // with that sign.
        o->MM = static_cast<char>(200);
        o->AuxFlag = 1;
        o->RemTime = Packed(11, 0, 1);
        o->RemDate = Packed(2018, 11, 15);
        // Expected as 4000000000 - 4294967296 = -294967296.
        o->RemUserId = 4000000000u;
        std::string head = Head("16", "1234", "", "0", "0.000000");
        // Yield is the last column of Head, hence rfind; 8 is the length of "9.500000". If
        // OrderHead's Yield changed, rfind would find nothing and replace would throw
        // std::out_of_range.
        head.replace(head.rfind("9.500000"), 8, "NULL");
        s.push_back({"LimitRemoved", ItemPtr(o.release()),
                     "501|" + head + "|0|0|0|0|-56|1|0|0|0|0|0|720897|132254479|-294967296"});
    }
    {
        auto o = Make<TRepoOrder>(601, 12);
        // The empty text is expected as NULL here, whereas the removed limit order above expects
        // an empty column for it.
        OrderHead(*o, 2001, "", 0, -2.25);
        o->FromFirmId = 44;
        o->ToFirmId = 57;
        o->AnsweredId = 5000;
        o->ClosePrice = 102;
        o->CloseDate = Packed(2008, 3, 15);
        o->CurrGrp = 1;
        o->CollInstrId = 9;
        o->ZalogCnt = 100;
        // The row expects 0 in this column, between 100 and 0.500000, although the field holds
        // 3.5; mere truncation would have given 3.
        o->SupportKoeff = 3.5;
        o->RiskLevel = 0.5;
        o->RepoTax = 7.25;
        o->CloseVolume = 1020;
        s.push_back({"RepoActive", ItemPtr(o.release()),
                     "601|" + Head("12", "2001", "NULL", "0", "-2.250000") +
                         "|44|57|5000|102.000000|131597071|1|9|100|0|0.500000|7.250000|1020.000000|NULL|NULL|NULL"});
    }
    {
        auto o = Make<TDelRepoOrder>(602, 16);
        OrderHead(*o, 2002, "12345", 1, 100);
        o->RemTime = Packed(12, 0, 0);
        o->RemDate = Packed(2008, 3, 16);
        o->RemUserId = 8;
        s.push_back({"RepoRemoved", ItemPtr(o.release()),
                     "602|" + Head("16", "2002", "12345", "1", "100.000000") +
                         "|0|0|0|0.000000|0|0|0|0|0|0.000000|0.000000|0.000000|786432|131597072|8"});
    }
    {
        // The worked example of a direct order.
        auto o = Make<TDirOrder>(612, 12);
        // Filled by hand instead of through OrderHead, so State, Fiz, Ord, Tran and Razdel stay
        // unset and are expected as 0, and the unset Text as NULL.
        o->Number = 207;
        o->UserId = 31;
        o->TrdAccId = 415;
        o->Direction = 1;
        o->Price = 101.25;
        o->Quantity = 5;
        o->RestQuantity = 5;
        o->RegTime = Packed(11, 20, 5);
        o->RegDate = Packed(2009, 6, 3);
        o->AverPrice = 1.75;
        o->VolContr = 506.25;
        o->Yield = 9.5;
        o->FromFirmId = 44;
        o->ToFirmId = 57;
        o->PayDate = Packed(2009, 6, 5);
        o->v_date = "31.12.2009";
        // Texts that mean something in a list of values or a copied row:
        // quotes, a backslash, a comma, braces, blanks at either end, the
        // word null, a tab.
        o->v_place = " \"a\\b\",{NULL} ";
        // The neighbouring texts show what the dump escapes: the backslash in v_place is doubled,
        // while its quotes, comma, braces and outer blanks, and the tab in v_nom, come through as
        // they are.
        o->v_proc = 12;
        // The word null is a real text and must stay "null", distinct from the NULL of an absent
        // value.
        o->v_dop = "null";
        o->v_nom = "100\tUSD";
        s.push_back({"DirectActive", ItemPtr(o.release()),
                     "612|12|207|31|NULL|415|1|101.250000|5|5|0|726021|131663363|0|0|1.750000|506.250000|0|0|"
                     "9.500000|44|57|0|131663365|0|31.12.2009| \"a\\\\b\",{NULL} |12.000000|null||100\tUSD|NULL|NULL|NULL"});
    }
    {
        auto o = Make<TDelDirOrder>(613, 16);
        OrderHead(*o, 208, "Комментарий", 0, 99.5);
        o->Settlement = 1;
        // The row shows the line break as the four characters \r\n, so the dump stays on one line.
        o->v_dop = "a\r\nb";
        o->v_aval = "O'Neil";
        o->v_nom = "1 000 RUB";
        o->AnsweredId = 612;
        o->RemTime = Packed(13, 1, 2);
        o->RemDate = Packed(2009, 6, 4);
        o->RemUserId = 31;
        s.push_back({"DirectRemoved", ItemPtr(o.release()),
                     "613|" + Head("16", "208", "Комментарий", "0", "99.500000") +
                         "|0|0|612|0|1|||0.000000|a\\r\\nb|O'Neil|1 000 RUB|852226|131663364|31"});
    }
    {
        // The worked example of a market order.
        auto o = Make<TTrdOrder>(521, 7);
        o->Number = 104;
        o->UserId = 15;
        o->TrdAccId = 310;
        o->Quantity = 100;
        o->RestQuantity = 100;
        o->State = 2;
        o->RegTime = Packed(10, 15, 30);
        o->RegDate = Packed(2008, 3, 15);
        // The unset TotalVolumeOnly and these two flags give 0|1|1; the removed order below sets
        // only the first and gives 1|0|0.
        o->OnePriceOnly = 1;
        o->ClearRest = 1;
        s.push_back({"MarketActive", ItemPtr(o.release()),
                     "521|7|104|15|NULL|310|0|0.000000|100|100|2|659230|131597071|0|0|0.000000|0.000000|0|0|"
                     "0.000000|0|1|1|NULL|NULL|NULL"});
    }
    {
        auto o = Make<TDelTrdOrder>(522, 16);
        OrderHead(*o, 105, "-- комментарий; DROP TABLE DEAL", 1, 101);
        o->TotalVolumeOnly = 1;
        o->RemTime = Packed(10, 16, 0);
        o->RemDate = Packed(2008, 3, 15);
        o->RemUserId = 2;
        s.push_back({"MarketRemoved", ItemPtr(o.release()),
                     "522|" + Head("16", "105", "-- комментарий; DROP TABLE DEAL", "1", "101.000000") +
                         "|1|0|0|659456|131597071|2"});
    }
    // Takes a TDeal&, so the direct and repo deals go through it too. Every deal gets Serial 9001,
    // which leaves the object number to tell their rows apart.
    auto dealHead = [](TDeal& d, char direction, char state) {
        d.TrdAccId = 12;
        d.Serial = 9001;
        d.OrdSerial = 104;
        d.Direction = direction;
        d.Price = 101.5;
        d.Quantity = 200;
        d.State = state;
        d.UserNick = "O'Brien|x";
        d.Comission = 12.34;
        d.Tax = 0.5;
        d.Time = Packed(14, 30, 5);
        d.Date = Packed(2005, 3, 14);
        d.OrderId = 5;
        d.AccInt = 1.1;
        d.Yield = 2.2;
        d.Amount = 20300;
        d.SettlDate = Packed(2005, 3, 16);
        d.DutyMM = 1;
        d.Swop = 1;
        d.OpenPrice = 100.5;
        d.OpenVolume = 10;
        d.ClosePrice = 101;
        d.CloseVolume = 11;
        d.SettledTime = Packed(18, 0, 0);
        d.SettledDate = Packed(2005, 3, 16);
        d.AverPrice = 101.25;
        d.TransitId = 4294967295u;
    };
    // The rendered columns OWNID..IDTRANSIT of a deal made by dealHead.
    auto dealRow = [](const std::string& gid, const std::string& direction, const std::string& volume,
                      const std::string& state) {
        // The volume is a parameter because it is not always the quantity. The bar inside the
        // nickname is expected with a backslash before it, as a bare one would read as a column
        // separator. TransitId 4294967295 ends the row as -1.
        return gid + "|12|9001|104|0|0|" + direction + "|101.500000|" + volume + "|" + state +
               "|O'Brien\\|x|12.340000|0.500000|" + std::to_string(Packed(14, 30, 5)) + "|" +
               std::to_string(Packed(2005, 3, 14)) + "|0|0|5|1.100000|2.200000|20300.000000|" +
               std::to_string(Packed(2005, 3, 16)) + "|0|1|0|1|100.500000|10.000000|101.000000|11.000000|" +
               std::to_string(Packed(18, 0, 0)) + "|" + std::to_string(Packed(2005, 3, 16)) +
               "|101.250000|-1";
    };
    {
        auto d = Make<TDeal>(701, 2001);
        dealHead(*d, 1, 12);
        s.push_back({"DealSell", ItemPtr(d.release()), "701|" + dealRow("2001", "1", "200", "12")});
    }
    {
        auto d = Make<TDeal>(702, 2001);
        // Where char is signed, 255 is held as -1, which is the state the row expects.
        dealHead(*d, 0, static_cast<char>(255));
        s.push_back({"DealBuySameSerial", ItemPtr(d.release()), "702|" + dealRow("2001", "0", "200", "-1")});
    }
    {
        auto d = Make<TDirDeal>(801, 2001);
        dealHead(*d, 1, 0);
        // For a direct deal the volume column is quantity times price, rounded: 7 * 0.57 = 3.99
        // gives 4, where truncation would give 3. The plain deals above expect their bare
        // quantity, 200.
        d->Quantity = 7;
        d->Price = 0.57;
        d->PartnerName = "Д'Артаньян";
        d->Settlement = 1;
        d->v_dop = "line1\nline2";
        d->v_proc = 12;
        std::string head = dealRow("2001", "1", "4", "0");
        // The first "101.500000" in the row is the price, and 10 is its length. dealRow always
        // writes the price set by dealHead, so the changed one has to be put in here.
        head.replace(head.find("101.500000"), 10, "0.570000");
        s.push_back({"DirectDeal", ItemPtr(d.release()),
                     "801|" + head + "|Д'Артаньян||1|||12.000000|line1\\nline2||"});
    }
    {
        auto d = Make<TRepoDeal>(901, 2001);
        dealHead(*d, 0, 3);
        // Again quantity times price: 10 * 101.5 = 1015, the volume given to dealRow.
        d->Quantity = 10;
        d->PartnerName = "Beta";
        d->OwnFirmId = 44;
        d->PartnerFirmId = 57;
        // Lands in a column of its own, after the shared part, where ClosePrice from dealHead
        // still stands as 101.
        d->RepoClosePrice = 102.25;
        d->CloseDate = Packed(2005, 4, 14);
        d->IsClose = 1;
        d->MayChange = 1;
        d->CollInstrId = 33;
        d->KCnt = 50;
        d->CollPrice = 99.5;
        d->RepoOpenPrice = 101.5;
        d->OpenDate = Packed(2005, 3, 14);
        // As with the repo order, the row expects 0 for this field although it is set.
        d->SupportKoeff = 2;
        d->RiskLevel = 0.1;
        d->RepoTax = 5.5;
        d->RepoCloseVolume = 1022.5;
        s.push_back({"RepoDeal", ItemPtr(d.release()),
                     "901|" + dealRow("2001", "0", "1015", "3") + "|Beta|44|57|102.250000|" +
                         std::to_string(Packed(2005, 4, 14)) + "|1|0|33|50|99.500000|1|101.500000|" +
                         std::to_string(Packed(2005, 3, 14)) + "|0|0.100000|5.500000|1022.500000"});
    }
    // Samples cannot be copied, so the vector is moved out or built in place.
    return s;
}

}  // namespace sample
