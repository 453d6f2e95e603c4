#pragma once
// The display columns of plain fields: texts, letters, flags, whole numbers,
// dates and times, and the fixed-point columns of prices and amounts. Each
// column holds pointers to the fields of the item that owns it (set in the
// item's DefineColumns) and reads them anew at every call; the item outlives
// its columns, so the pointers stay valid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Column.h"

//! A pointer to a one-byte field of an item, whatever its declared type.
//! Reads go through unsigned char, which may alias any object.
class TByteField {
public:
    //! No field: reads as 0 (optional fields of link columns).
    TByteField(std::nullptr_t) : p_(nullptr) {}
    TByteField(const uint8_t* p) : p_(p) {}
    TByteField(const int8_t* p) : p_(reinterpret_cast<const unsigned char*>(p)) {}
    TByteField(const char* p) : p_(reinterpret_cast<const unsigned char*>(p)) {}
    TByteField(const bool* p) : p_(reinterpret_cast<const unsigned char*>(p)) {}
    //! The byte as it is stored.
    uint8_t Get() const { return p_ ? *p_ : 0; }
    //! The byte taken as a signed number.
    int8_t Signed() const { return static_cast<int8_t>(Get()); }

private:
    const unsigned char* p_;
};

class TStrColumn : public TColumn1 {
public:
    TStrColumn(uint8_t colId, uint32_t mask, const std::string* text, int width);
    std::string Text() const override;
    //! Centred for the instrument column (code 9), else left.
    int Align() const override;
    int Compare(const TColumn1& other) const override;

private:
    const std::string* text_;
};

class TCharColumn : public TColumn1 {
public:
    TCharColumn(uint8_t colId, uint32_t mask, std::string letters, TByteField field);
    //! The letter at the byte's (signed) value; the last letter when that is
    //! negative or past the letters.
    std::string Text() const override;
    int Align() const override;

private:
    std::string letters_;
    TByteField field_;
};

class TBoolColumn : public TColumn1 {
public:
    TBoolColumn(uint8_t colId, uint32_t mask, std::string letters, TByteField field);
    //! The first letter when the byte is 0, else the second.
    std::string Text() const override;
    int Align() const override;

private:
    std::string letters_;
    TByteField field_;
};

class TCharIntColumn : public TColumn1 {
public:
    TCharIntColumn(uint8_t colId, uint32_t mask, TByteField field);
    //! The byte as a signed decimal number.
    std::string Text() const override;
    int Align() const override;

private:
    TByteField field_;
};

class TRusEngColumn : public TColumn1 {
public:
    TRusEngColumn(uint8_t colId, uint32_t mask, const std::string* rus, const std::string* eng, int width);
    //! The Russian text while LangRus is not 0, else the English one.
    std::string Text() const override;
    int Align() const override;
    int Compare(const TColumn1& other) const override;

private:
    const std::string* rus_;
    const std::string* eng_;
};

class TLongMaskColumn : public TColumn1 {
public:
    TLongMaskColumn(uint8_t colId, uint32_t mask, std::string letters, const uint32_t* field);
    //! The letters of the set bits in bit order (at most the first 16 letters).
    std::string Text() const override;
    int Align() const override;

private:
    std::string letters_;
    const uint32_t* field_;
};

class TRt2Column : public TColumn1 {
public:
    TRt2Column(uint8_t colId, uint32_t mask, TByteField rights, uint8_t bits);
    //! "+" when the rights byte has any of the bits.
    std::string Text() const override;
    int Align() const override;

private:
    TByteField rights_;
    uint8_t bits_;
};

class TRt3Column : public TColumn1 {
public:
    TRt3Column(uint8_t colId, uint32_t mask, TByteField rights, uint8_t bits);
    //! Of the level under the bits: "Y" for levels 1 and 3, "N" for 2, "" for 0.
    std::string Text() const override;
    int Align() const override;

private:
    TByteField rights_;
    uint8_t bits_;
};

class TUINTColumn : public TColumn1 {
public:
    TUINTColumn(uint8_t colId, uint32_t mask, bool blankZero, const uint32_t* field, int width);
    std::string Text() const override;
    int Align() const override;
    //! The value without blanks.
    std::string PlainText() const override;
    int Compare(const TColumn1& other) const override;
    uint32_t Value() const { return *field_; }

private:
    bool blankZero_;
    const uint32_t* field_;
};

class TIPAddrColumn : public TUINTColumn {
public:
    TIPAddrColumn(uint8_t colId, uint32_t mask, const uint32_t* field);
    //! The four bytes, most significant first, joined by "."; "" for 0.
    std::string Text() const override;
    int Align() const override;
};

class TIntColumn : public TColumn1 {
public:
    TIntColumn(uint8_t colId, uint32_t mask, uint8_t kind, const int32_t* field, int width);
    std::string Text() const override;
    int Align() const override;
    //! The value without blanks.
    std::string PlainText() const override;
    int Compare(const TColumn1& other) const override;
    int32_t Value() const { return *field_; }

private:
    const int32_t* field_;
};

class TDateColumn : public TIntColumn {
public:
    TDateColumn(uint8_t colId, uint32_t mask, const int32_t* date);
    std::string Text() const override;
    int Align() const override;
};

class TDateTimeColumn : public TDateColumn {
public:
    TDateTimeColumn(uint8_t colId, uint32_t mask, const int32_t* date, const int32_t* time);
    //! The date, two blanks, the time. Sorting and export use the date only.
    std::string Text() const override;
    int Align() const override;

private:
    const int32_t* time_;
};

class TTimeColumn : public TIntColumn {
public:
    TTimeColumn(uint8_t colId, uint32_t mask, const int32_t* time);
    std::string Text() const override;
    int Align() const override;
};

class TFix2Column : public TColumn1 {
public:
    TFix2Column(uint8_t colId, uint32_t mask, const double* field);
    std::string Text() const override;
    int Align() const override;
    int Compare(const TColumn1& other) const override;
    double Value() const { return *field_; }

private:
    const double* field_;
};

class TCLimColumn : public TFix2Column {
public:
    TCLimColumn(uint8_t colId, uint32_t mask, TByteField limitSet, const double* field);
    //! "XXX" while the limit is not set.
    std::string Text() const override;
    int Align() const override;

private:
    TByteField limitSet_;
};

// The four-decimal columns show prices with the precision of the owner
// item's instrument (OwnerInstrument); without one, four decimals.
class TFix4Column : public TColumn1 {
public:
    TFix4Column(uint8_t colId, bool sixDecimals, uint32_t mask, const TItem* owner, const double* field);
    //! "" for exactly 0; with six decimals the value and "..."; else the
    //! value with the instrument's precision.
    std::string Text() const override;
    int Align() const override;
    //! Four decimals with trailing zeros dropped; "" for 0.
    std::string PlainText() const override;
    int Compare(const TColumn1& other) const override;
    //! The value shown: the field, or what the rate column computed last.
    virtual double Value() const { return *field_; }

protected:
    //! The figures of the owner's instrument; false when it has none.
    bool Instrument(TInstrumentFigures& figures, const IInstrumentFigures** source = nullptr) const;
    //! The value with the instrument's decimals, or Fix4Text without one.
    std::string PrecisionText(double value) const;
    //! TFix4Column's text, the zero rule on or off.
    std::string PriceText(bool blankZero) const;
    //! "" , "%" or " [yield%]" after a price, as the instrument wants it.
    std::string YieldSuffix(double price, bool storedYield) const;

    bool sixDecimals_;
    const TItem* owner_;
    const double* field_;
};

class TFix4Column1 : public TFix4Column {
public:
    using TFix4Column::TFix4Column;
    //! As TFix4Column, but 0 is shown as a number.
    std::string Text() const override;
};

class TFix4DohColumn : public TFix4Column {
public:
    TFix4DohColumn(uint8_t colId, uint32_t mask, const TItem* owner, const double* price);
    //! The price and its yield; "-" while the owner's GetByte2 is set.
    std::string Text() const override;

protected:
    std::string DohText(bool blankZero) const;
};

class TFix4DohColumn1 : public TFix4DohColumn {
public:
    using TFix4DohColumn::TFix4DohColumn;
    //! As TFix4DohColumn, but 0 is shown as a number.
    std::string Text() const override;
};

class TFix4Doh1Column : public TFix4Column {
public:
    TFix4Doh1Column(uint8_t colId, uint32_t mask, const TItem* owner, const double* yield);
    //! In parentheses when the owner's GetDouble1 is set, its GetByte1 is
    //! set and GetDouble1 >= GetDouble2.
    std::string Text() const override;
};

class TFix4Doh2Column : public TFix4Column {
public:
    TFix4Doh2Column(uint8_t colId, uint32_t mask, const TItem* instrument, const double* price);
    //! The opening price and its yield; with PriceCalcWay 1 the yield is the
    //! instrument's stored AvgYield.
    std::string Text() const override;
};

class TRateColumn : public TFix4Column {
public:
    TRateColumn(uint8_t colId, uint32_t mask, bool useInstrument, const TItem* owner, const double* quantity,
                const double* volume2, const double* volume);
    //! Recomputes, then shows the value as TFix4Column does.
    std::string Text() const override;
    //! Recomputes both rate columns, then compares the values.
    int Compare(const TColumn1& other) const override;
    //! The value of the last computation.
    double Value() const override { return rate_; }
    //! The average price, or the repo rate in a market with automatic repo.
    void Recompute() const;

private:
    bool useInstrument_;
    const double* quantity_;
    const double* volume2_;
    const double* volume_;
    mutable double rate_ = 0;
};

//! The value of a two- or four-decimal column with 6 decimals, digits
//! grouped; any other column gives its Text.
std::string FixColumnText6(const TColumn1& column);
