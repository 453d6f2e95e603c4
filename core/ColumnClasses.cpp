/*
 * Turns the fields of an item into cell texts, alignments, export texts and sort results, reading
 * them through stored pointers at the time of the call. Letter and flag columns pick characters
 * from a string given at construction, and number columns compare by value, leaving a column of a
 * foreign class to the base text comparison. Price columns share one path: Value gives the number,
 * PriceText or PrecisionText formats it, YieldSuffix adds the yield, and Instrument fetches the
 * figures these need from the owner item. The rate column is the one that keeps a result, so
 * Recompute has to run before its Value means anything.
 */
#include "core/ColumnClasses.h"

#include "core/DateTime.h"
#include "core/Item.h"
#include "core/Numbers.h"
#include "core/Str.h"

namespace {

// Everything the columns ask of their owner item goes through here.
const IInstrumentFigures* InstrumentOf(const TItem* owner) {
    if (!owner) return nullptr;
    // The cast of a null pointer gives null, so an item without an instrument and an instrument
    // that does not answer IInstrumentFigures both end as nullptr, and callers test for that one
    // case.
    return dynamic_cast<const IInstrumentFigures*>(owner->OwnerInstrument());
}

// Compares instead of subtracting, so unsigned values cannot wrap: 1 against 4000000000 gives -1.
// Doubles that are unordered (NaN) give 0, since neither is less.
template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

TStrColumn::TStrColumn(uint8_t colId, uint32_t mask, const std::string* text, int width)
    : TColumn1(colId, mask, ColKindText, width), text_(text) {}

std::string TStrColumn::Text() const { return text_ ? *text_ : std::string(); }

int TStrColumn::Compare(const TColumn1& other) const {
    // Two plain text columns hold their texts in the items' fields: compared
    // where they stand, without the copies the base takes. A class derived
    // from this one makes its text otherwise.
    if (typeid(*this) != typeid(TStrColumn) || typeid(other) != typeid(TStrColumn)) return TColumn1::Compare(other);
    // Stands in for a missing field, so a column without a text sorts equal to one with an empty
    // text, just as Text shows both.
    static const std::string none;
    const std::string* theirs = static_cast<const TStrColumn&>(other).text_;
    return CompareColumnTexts(text_ ? *text_ : none, theirs ? *theirs : none);
}

int TStrColumn::Align() const { return ColId == 9 ? ColAlignCenter : ColAlignLeft; }

TCharColumn::TCharColumn(uint8_t colId, uint32_t mask, std::string letters, TByteField field)
    : TColumn1(colId, mask, ColKindLetter, 3), letters_(std::move(letters)), field_(field) {}

std::string TCharColumn::Text() const {
    // Without this test size() - 1 below would wrap around and substr would throw.
    if (letters_.empty()) return "";
    const int c = field_.Signed();
    // The negative test comes first because the cast to size_t would turn -1 into a huge position.
    // With letters "ABC", byte 1 gives "B", while byte 3 and byte 0xFF (read as -1) both give "C".
    if (c < 0 || c >= static_cast<int>(letters_.size())) return letters_.substr(letters_.size() - 1);
    return letters_.substr(static_cast<std::size_t>(c), 1);
}

int TCharColumn::Align() const { return ColAlignCenter; }

TBoolColumn::TBoolColumn(uint8_t colId, uint32_t mask, std::string letters, TByteField field)
    : TColumn1(colId, mask, ColKindFlag, 3), letters_(std::move(letters)), field_(field) {}

std::string TBoolColumn::Text() const {
    // Any non-zero byte counts as set, so 5 picks the second letter as 1 does. The length test
    // below leaves the cell empty when the string has no letter for the state.
    const std::size_t i = field_.Get() == 0 ? 0 : 1;
    return i < letters_.size() ? letters_.substr(i, 1) : std::string();
}

int TBoolColumn::Align() const { return ColAlignCenter; }

TCharIntColumn::TCharIntColumn(uint8_t colId, uint32_t mask, TByteField field)
    : TColumn1(colId, mask, ColKindText, 4), field_(field) {}

std::string TCharIntColumn::Text() const { return std::to_string(field_.Signed()); }

int TCharIntColumn::Align() const { return ColAlignCenter; }

TRusEngColumn::TRusEngColumn(uint8_t colId, uint32_t mask, const std::string* rus, const std::string* eng,
                             int width)
    : TColumn1(colId, mask, ColKindText, width), rus_(rus), eng_(eng) {}

// LangRus is read at each call, so a language switch needs no new columns. The pointer of the
// chosen language is dereferenced without a test; unlike TStrColumn, this column needs real
// fields.
std::string TRusEngColumn::Text() const { return LangRus != 0 ? *rus_ : *eng_; }

int TRusEngColumn::Compare(const TColumn1& other) const {
    // As the plain text column: the texts compared where they stand.
    if (typeid(*this) != typeid(TRusEngColumn) || typeid(other) != typeid(TRusEngColumn))
        return TColumn1::Compare(other);
    const auto& o = static_cast<const TRusEngColumn&>(other);
    // Only the language being shown decides the order, so rows sort by what the user sees; two
    // items with the same Russian text tie even if their English texts differ.
    return LangRus != 0 ? CompareColumnTexts(*rus_, *o.rus_) : CompareColumnTexts(*eng_, *o.eng_);
}

int TRusEngColumn::Align() const { return ColAlignLeft; }

TLongMaskColumn::TLongMaskColumn(uint8_t colId, uint32_t mask, std::string letters, const uint32_t* field)
    : TColumn1(colId, mask, ColKindLetter, 3), letters_(std::move(letters)), field_(field) {}

std::string TLongMaskColumn::Text() const {
    std::string text;
    // Stops at the shorter of the letters and 16 bits, so higher bits of the field do not show.
    // With letters "ABCD" and the field 5 (bits 0 and 2) the text is "AC".
    const std::size_t n = letters_.size() < 16 ? letters_.size() : 16;
    for (std::size_t i = 0; i < n; ++i)
        if (*field_ & (1u << i)) text += letters_[i];
    return text;
}

int TLongMaskColumn::Align() const { return ColAlignCenter; }

TRt2Column::TRt2Column(uint8_t colId, uint32_t mask, TByteField rights, uint8_t bits)
    : TColumn1(colId, mask, ColKindLetter, 5), rights_(rights), bits_(bits) {}

std::string TRt2Column::Text() const { return (rights_.Get() & bits_) ? "+" : ""; }

int TRt2Column::Align() const { return ColAlignCenter; }

TRt3Column::TRt3Column(uint8_t colId, uint32_t mask, TByteField rights, uint8_t bits)
    : TColumn1(colId, mask, ColKindLetter, 5), rights_(rights), bits_(bits) {}

std::string TRt3Column::Text() const {
    // The byte holds two-bit levels and bits selects one of them, 3 or 12 for the low two. Mask 5
    // is the lower bit of either pair and 10 the upper one. With bits 12, a rights byte of 8
    // leaves 8 and gives "N", while 12 leaves 12 and gives "Y", because the lower bit is tested
    // first.
    const int r = rights_.Get() & bits_;
    if (r & 5) return "Y";
    if (r & 10) return "N";
    return "";
}

int TRt3Column::Align() const { return ColAlignCenter; }

TUINTColumn::TUINTColumn(uint8_t colId, uint32_t mask, bool blankZero, const uint32_t* field, int width)
    : TColumn1(colId, mask, ColKindUnsigned, width), blankZero_(blankZero), field_(field) {}

std::string TUINTColumn::Text() const {
    if (blankZero_ && *field_ == 0) return "";
    return UIntToSpacedText(*field_);
}

int TUINTColumn::Align() const { return ColAlignRight; }

// The blank-zero choice applies to the cell only: a zero that shows as an empty cell is exported
// as "0".
std::string TUINTColumn::PlainText() const { return std::to_string(*field_); }

int TUINTColumn::Compare(const TColumn1& other) const {
    const auto* o = ColumnAs<TUINTColumn>(*this, other);
    // Comparing numbers keeps 9 before 10, which a byte-wise comparison of the texts would
    // reverse.
    return o ? Order(Value(), o->Value()) : TColumn1::Compare(other);
}

TIPAddrColumn::TIPAddrColumn(uint8_t colId, uint32_t mask, const uint32_t* field)
    : TUINTColumn(colId, mask, false, field, 12) {}

std::string TIPAddrColumn::Text() const {
    const uint32_t v = Value();
    if (v == 0) return "";
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

int TIPAddrColumn::Align() const { return ColAlignCenter; }

TIntColumn::TIntColumn(uint8_t colId, uint32_t mask, uint8_t kind, const int32_t* field, int width)
    : TColumn1(colId, mask, kind, width), field_(field) {}

std::string TIntColumn::Text() const { return IntToSpacedText(*field_); }

int TIntColumn::Align() const { return ColAlignRight; }

std::string TIntColumn::PlainText() const { return std::to_string(*field_); }

int TIntColumn::Compare(const TColumn1& other) const {
    const auto* o = ColumnAs<TIntColumn>(*this, other);
    return o ? Order(Value(), o->Value()) : TColumn1::Compare(other);
}

TDateColumn::TDateColumn(uint8_t colId, uint32_t mask, const int32_t* date)
    : TIntColumn(colId, mask, ColKindDate, date, 8) {}

// Only the shown text is converted; comparison and export text are inherited from TIntColumn and
// work on the stored number.
std::string TDateColumn::Text() const { return DateToText(Value()); }

int TDateColumn::Align() const { return ColAlignCenter; }

TDateTimeColumn::TDateTimeColumn(uint8_t colId, uint32_t mask, const int32_t* date, const int32_t* time)
    : TDateColumn(colId, mask, date), time_(time) {}

std::string TDateTimeColumn::Text() const { return DateToText(Value()) + "  " + TimeToText(*time_); }

int TDateTimeColumn::Align() const { return ColAlignLeft; }

TTimeColumn::TTimeColumn(uint8_t colId, uint32_t mask, const int32_t* time)
    : TIntColumn(colId, mask, ColKindText, time, 8) {}

std::string TTimeColumn::Text() const { return TimeToText(Value()); }

int TTimeColumn::Align() const { return ColAlignCenter; }

TFix2Column::TFix2Column(uint8_t colId, uint32_t mask, const double* field)
    : TColumn1(colId, mask, ColKindFixed, 10), field_(field) {}

std::string TFix2Column::Text() const { return FloatToSpacedText(*field_, 2); }

int TFix2Column::Align() const { return ColAlignRight; }

int TFix2Column::Compare(const TColumn1& other) const {
    const auto* o = ColumnAs<TFix2Column>(*this, other);
    return o ? Order(Value(), o->Value()) : TColumn1::Compare(other);
}

TCLimColumn::TCLimColumn(uint8_t colId, uint32_t mask, TByteField limitSet, const double* field)
    : TFix2Column(colId, mask, field), limitSet_(limitSet) {}

std::string TCLimColumn::Text() const { return limitSet_.Get() ? TFix2Column::Text() : "XXX"; }

// Reads the same flag as Text, so "XXX" is centred and an amount stands right. Comparison is
// inherited and goes by the stored amount whatever the flag says.
int TCLimColumn::Align() const { return limitSet_.Get() ? ColAlignRight : ColAlignCenter; }

TFix4Column::TFix4Column(uint8_t colId, bool sixDecimals, uint32_t mask, const TItem* owner, const double* field)
    : TColumn1(colId, mask, ColKindFixed, 8), sixDecimals_(sixDecimals), owner_(owner), field_(field) {}

bool TFix4Column::Instrument(TInstrumentFigures& figures, const IInstrumentFigures** source) const {
    const IInstrumentFigures* instrument = InstrumentOf(owner_);
    // Set before the early return, so the caller's pointer is null whenever the result is false;
    // figures then keeps what the caller put in it.
    if (source) *source = instrument;
    if (!instrument) return false;
    figures = instrument->Figures();
    return true;
}

std::string TFix4Column::PrecisionText(double value) const {
    TInstrumentFigures f;
    return Instrument(f) ? FloatToSpacedText(value, f.VisualPrecision) : Fix4Text(value);
}

std::string TFix4Column::PriceText(bool blankZero) const {
    // Value is virtual, which lets the rate column use this formatting for its computed number.
    // The six-decimal form wins over the instrument's precision.
    const double v = Value();
    if (blankZero && v == 0) return "";
    if (sixDecimals_) return FloatToSpacedText(v, 6) + "...";
    return PrecisionText(v);
}

std::string TFix4Column::YieldSuffix(double price, bool storedYield) const {
    TInstrumentFigures f;
    const IInstrumentFigures* instrument = nullptr;
    // Past this test the instrument pointer is set. Where prices are themselves yields, a bare "%"
    // is enough; otherwise a yield of 7.25 is added as " [7.25%]". The stored yield is used only
    // if the caller asks for it and PriceCalcWay is 1; in other cases it is worked out from the
    // price.
    if (!Instrument(f, &instrument) || !f.Dohod) return "";
    if (f.Obrat) return "%";
    const double yield = storedYield && f.PriceCalcWay == 1 ? f.AvgYield : instrument->DohodFromPrice(price);
    return " [" + FloatToSpacedText(yield, 2) + "%]";
}

std::string TFix4Column::Text() const { return PriceText(true); }

int TFix4Column::Align() const { return ColAlignRight; }

std::string TFix4Column::PlainText() const {
    const double v = Value();
    if (Fix4Equal(v, 0)) return "";
    std::string text = Fix4Text(v);
    while (text.size() > 1 && (text.back() == '0' || text.back() == ' ')) text.pop_back();
    return text;
}

int TFix4Column::Compare(const TColumn1& other) const {
    const auto* o = ColumnAs<TFix4Column>(*this, other);
    return o ? Order(Value(), o->Value()) : TColumn1::Compare(other);
}

std::string TFix4Column1::Text() const { return PriceText(false); }

TFix4DohColumn::TFix4DohColumn(uint8_t colId, uint32_t mask, const TItem* owner, const double* price)
    : TFix4Column(colId, false, mask, owner, price) {}

std::string TFix4DohColumn::DohText(bool blankZero) const {
    const double v = Value();
    std::string text;
    if (!(blankZero && v == 0)) text = PrecisionText(v) + YieldSuffix(v, false);
    // Comes last on purpose: the dash replaces whatever was built above, including the empty text
    // of a zero price.
    if (owner_ && owner_->GetByte2() != 0) text = "-";
    return text;
}

std::string TFix4DohColumn::Text() const { return DohText(true); }

std::string TFix4DohColumn1::Text() const { return DohText(false); }

TFix4Doh1Column::TFix4Doh1Column(uint8_t colId, uint32_t mask, const TItem* owner, const double* yield)
    : TFix4Column(colId, false, mask, owner, yield) {}

std::string TFix4Doh1Column::Text() const {
    const double v = Value();
    if (v == 0) return "";
    std::string text = PrecisionText(v);
    if (owner_) {
        const double d1 = owner_->GetDouble1();
        // With GetByte1 set, 8 against 7.5 puts the text in parentheses and 7 against 7.5 does
        // not. A GetDouble1 of 0 counts as not set, so it adds none even when GetDouble2 is 0 or
        // less.
        if (d1 != 0 && owner_->GetByte1() != 0 && d1 >= owner_->GetDouble2()) text = "(" + text + ")";
    }
    return text;
}

TFix4Doh2Column::TFix4Doh2Column(uint8_t colId, uint32_t mask, const TItem* instrument, const double* price)
    : TFix4Column(colId, false, mask, instrument, price) {}

std::string TFix4Doh2Column::Text() const {
    const double v = Value();
    if (v == 0) return "";
    return PrecisionText(v) + YieldSuffix(v, true);
}

// The base gets no field pointer, so code that serves this column must read the number through
// Value and not through field_.
TRateColumn::TRateColumn(uint8_t colId, uint32_t mask, bool useInstrument, const TItem* owner,
                         const double* quantity, const double* volume2, const double* volume)
    : TFix4Column(colId, false, mask, owner, nullptr),
      useInstrument_(useInstrument),
      quantity_(quantity),
      volume2_(volume2),
      volume_(volume) {}

// The only place that writes rate_, which is mutable so that the const Text and Compare can
// refresh it. Value, and the inherited PlainText through it, give the last result, or 0 before the
// first run.
void TRateColumn::Recompute() const {
    double a = 1;
    TInstrumentFigures f;
    if (useInstrument_ && Instrument(f)) {
        // An instrument without a lot size must not turn the price into inf.
        if (f.Atom != 0) a = f.Atom;
        if (f.Kred) {
            const double v = *volume_;
            const double w = *volume2_;
            // Zero days count as one, which keeps the division defined. Example: volume 1000,
            // second volume 1001 and one day give 0.1 percent times 365, a rate of 36.5 a year.
            const int d = f.KredDays != 0 ? f.KredDays : 1;
            rate_ = v == 0 ? 0 : (w - v) / v * 100 * 365 / d;
            return;
        }
    }
    // Volume 5000, quantity 10 and Atom 100 give 5. A zero quantity gives 0, which Text shows as
    // an empty cell.
    rate_ = *quantity_ == 0 ? 0 : *volume_ / *quantity_ / a;
}

std::string TRateColumn::Text() const {
    Recompute();
    return PriceText(true);
}

int TRateColumn::Compare(const TColumn1& other) const {
    Recompute();
    // The base compares the two stored rates, so the other column must be refreshed too, or a
    // fresh rate would be set against an old one.
    if (const auto* o = ColumnAs<TRateColumn>(*this, other)) o->Recompute();
    return TFix4Column::Compare(other);
}

// The two fixed-point families have no common base with a Value, so each is tried in turn; derived
// columns match as well. Reading Value passes by their Text, so blanks for zero, "XXX", yields and
// parentheses do not appear. For a rate column this is the rate computed last.
std::string FixColumnText6(const TColumn1& column) {
    if (const auto* c = dynamic_cast<const TFix2Column*>(&column)) return FloatToSpacedText(c->Value(), 6);
    if (const auto* c = dynamic_cast<const TFix4Column*>(&column)) return FloatToSpacedText(c->Value(), 6);
    return column.Text();
}
