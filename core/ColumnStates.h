#pragma once
// The state and code columns: each reads a code field of its item and shows
// the text of the code from its table, in the language of the moment where
// the table has two. A code outside a table shows the table's fallback
// ("Illegal state", "Illegal" for settlements), so one unexpected value from
// the server never breaks the filling of a grid.
#include <cstdint>
#include <string>

#include "core/ColumnClasses.h"

//! The fallback text of the state tables.
inline constexpr const char* IllegalStateText = "Illegal state";

// The tables, one function each; any int is accepted.
std::string OrderStateText(int state);
std::string DealStateText(int state);
std::string TransitStateText(int state);
std::string RepoKPStateText(int state);
std::string SettlementText(int kind);
std::string TrdAccStatusText(int status);
std::string PosAccOperTypeText(int type);
std::string DepoMsgTypeText(int type);
//! The result codes of depository operations and of position-account operations.
std::string DepoErrorText(int code);
//! The action of a scheduled command; an unknown code shows IllegalStateText.
std::string ActionText(int action);
//! True when ActionText knows the code.
bool KnownAction(int action);

//! A state column: a TStrColumn whose text comes from a code table. The
//! code field is read through the given reader at every call.
template <typename Field>
class TCodeColumn : public TStrColumn {
public:
    using TextOf = std::string (*)(int);
    TCodeColumn(uint8_t colId, uint32_t mask, int width, int align, const Field* field, TextOf textOf)
        : TStrColumn(colId, mask, nullptr, width), field_(field), textOf_(textOf), align_(align) {}
    std::string Text() const override { return textOf_(static_cast<int>(*field_)); }
    int Align() const override { return align_; }
    //! The code as it stands.
    int Code() const { return static_cast<int>(*field_); }

private:
    const Field* field_;
    TextOf textOf_;
    int align_;
};

//! A state column of a fixed code, width and alignment over one table.
template <typename Field, uint8_t Code, int Width, int Align, std::string (*TextOf)(int)>
class TStateColumn : public TCodeColumn<Field> {
public:
    TStateColumn(const Field* field, uint32_t mask) : TCodeColumn<Field>(Code, mask, Width, Align, field, TextOf) {}
};

//! The state of an order is a 32-bit set of bits.
using TOrderStateColumn = TStateColumn<int32_t, 57, 20, ColAlignLeft, OrderStateText>;
using TDealStateColumn = TStateColumn<int8_t, 57, 20, ColAlignLeft, DealStateText>;
using TTransitStateColumn = TStateColumn<int8_t, 57, 20, ColAlignLeft, TransitStateText>;
using TRepoKPStateColumn = TStateColumn<int8_t, 57, 20, ColAlignLeft, RepoKPStateText>;
using TSettlementColumn = TStateColumn<uint8_t, 84, 12, ColAlignCenter, SettlementText>;
using TTrdAccStatusColumn = TStateColumn<uint8_t, 245, 20, ColAlignLeft, TrdAccStatusText>;
using TDepoMsgTypeColumn = TStateColumn<int8_t, 242, 20, ColAlignLeft, DepoMsgTypeText>;
using TPosAccOperTypeColumn = TStateColumn<int8_t, 244, 20, ColAlignLeft, PosAccOperTypeText>;
//! Depository results and position-account operation results share one table.
using TDepoErrorColumn = TStateColumn<int16_t, 57, 12, ColAlignCenter, DepoErrorText>;
using TPosAccOperationErrorColumn = TDepoErrorColumn;

//! An unknown action shows "Illegal state" and is written to the system log
//! once per code, instead of failing every fill of the commands window.
class TActionColumn : public TCodeColumn<int8_t> {
public:
    TActionColumn(const int8_t* action, uint32_t mask);
    std::string Text() const override;

private:
    mutable int loggedCode_ = 0x7FFFFFFF;
    //! The text of the last code the table knows: an unknown code leaves it.
    mutable std::string shownText_;
};
