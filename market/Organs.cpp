/*
 * Binds an organisation's fields to the organisation dialog and to list columns, and routes its
 * commands. One dialog serves three uses, told apart by the two arguments of ShowOrganDlg: a null
 * item for a new organisation, the item with false for its properties, the item with true for
 * command 1. The default action leaves the dialog aside and opens the firms window under the
 * organisation's ObjID.
 */
#include "market/Organs.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"

using namespace fieldflags;

void TOrgan::DefineOptions() {
    TItem::DefineOptions();
    const TOrganDlgBinding& d = AdminDialogs().OrganDlg();
    TOpList& l = *Options();
    using O = TOrgan;
    l.Emplace<TStrOption>(&O::OrganName, 80, d.Name, f15);
    l.Emplace<TStrOption>(&O::Address, 200, d.Address, f15);
    l.Emplace<TStrOption>(&O::BankAcc, 50, d.BankAcc, f15);
    l.Emplace<TStrOption>(&O::RNN, 20, d.RNN, f15);
    l.Emplace<TStrOption>(&O::OpAcc, 100, d.OpAcc, f15);
    l.Emplace<TBoolOption>(&O::Internet, d.Internet, f15);
    l.Emplace<TIDOption>(&O::BrokerFirmId, d.BrokerFirmId, f15);
    l.Emplace<TStrOption>(&O::DepoAcc, 5, d.DepoAcc, f15);
    l.Emplace<TStrOption>(&O::Brok2, 2, d.Brok2, f15);
    l.Emplace<TBoolOption>(&O::AccessDeny, d.AccessDeny, f15);
    // Carries the create and change flags alone, unlike its neighbours with f15, because the code
    // goes out with a query and is not read back.
    l.Emplace<TStrOption>(&O::SearchName, 15, d.SearchName, ofCreate | ofChange);
    l.Emplace<TBoolOption>(&O::Unfair, d.Unfair, f15);
    l.Emplace<TBoolOption>(&O::posMSPD, d.posMSPD, f15);
}

void TOrgan::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &OrganName, 20));
    AddCol(std::make_unique<TStrColumn>(16, ColShowAlways, &Address, 30));
    AddCol(std::make_unique<TStrColumn>(17, ColShowAlways, &BankAcc, 20));
    AddCol(std::make_unique<TStrColumn>(18, ColShowAlways, &DepoAcc, 5));
    AddCol(std::make_unique<TStrColumn>(127, ColShowAlways, &RNN, 20));
    AddCol(std::make_unique<TStrColumn>(180, ColShowAlways, &OpAcc, 20));
    // Sorts by column code, not position: 2 is the code given to OrganName above.
    SetSortCol(2);
}

void TOrgan::DefaultAction() { MainServices().ShowChild(wtFirms, nullptr, static_cast<int>(ObjID), 0); }

std::optional<std::string> TOrgan::DefaultActionCaption() const { return Str(48); }

std::optional<std::string> TOrgan::ActName(int n) const {
    // Number 1 must stay the same here, in DoAction and in Offers; for 2, say, there is no caption
    // and DoAction does nothing.
    if (n == 1) return std::string("Найти счет в ЦД");
    return std::nullopt;
}

void TOrgan::DoAction(int n) {
    if (n == 1) AdminDialogs().ShowOrganDlg(this, true);
}

void TOrgan::AddItem() { AdminDialogs().ShowOrganDlg(nullptr, false); }

void TOrgan::Properties() { AdminDialogs().ShowOrganDlg(this, false); }

bool TOrgan::Offers(TItemEntry entry, int n) const {
    // These entries are granted without asking TItem; everything else, including commands other
    // than 1, is left to its answer.
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties ||
        (entry == TItemEntry::Command && n == 1))
        return true;
    return TItem::Offers(entry, n);
}

void RegisterOrganClasses() { TItemReg::Register(std::make_unique<TReg<TOrgan>>()); }
