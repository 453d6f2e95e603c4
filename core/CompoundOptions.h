#pragma once
// Descriptor kinds whose value takes several controls or several wire
// fields under one mask bit: times of day as hours and minutes, dates as
// year, month and day, amounts with 2 or 4 decimals, an amount with a
// count, a date with a time, and rows of 7 or 8 small flags.
#include <array>
#include <cstdint>

#include "core/Controls.h"
#include "core/ScalarOptions.h"

//! The packed time (hour << 16 + minute << 8) that a pair of edits
//! describes: 0 when an edit is missing, -1 (no time) when both are empty,
//! else the hours remainder 24 and the minutes remainder 60 (the remainder
//! keeps the sign). An empty edit beside a filled one raises EConvertError,
//! as does any text that is no integer.
std::int32_t TimeFromEdits(const ITextCtl* hours, const ITextCtl* minutes);
//! Shows a packed time: -1 empties both edits, else the hour (remainder 24)
//! and the minute (remainder 60) as plain decimals. A missing edit is skipped.
void TimeToEdits(std::int32_t time, ITextCtl* hours, ITextCtl* minutes);
//! The packed date (year << 16 + month << 8 + day) of three edits: 0 when
//! one is missing; an empty edit gives 0 for its part; a month of 13 wraps
//! to 1 and 0 to 12, a day of 32 to 1 and 0 to 31. Raises EConvertError for
//! a text that is no integer.
std::int32_t DateFromEdits(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day);
//! Shows a packed date: 0 empties the edits, else year, month and day as
//! plain decimals. A missing edit is skipped.
void DateToEdits(std::int32_t date, ITextCtl* year, ITextCtl* month, ITextCtl* day);

//! A packed time of day edited as hours and minutes; -1 is no time.
class TTimeOption : public TIntOption {
public:
    TTimeOption(FieldRef<std::int32_t> field, ITextCtl* hours, ITextCtl* minutes, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void WriteTo(ILetterFields& letter) const override;
    void Clear(TItem& item) override;
    void ControlsToItem(TItem& item) override;

private:
    ITextCtl* hours_;
    ITextCtl* minutes_;
};

//! A packed date edited as year, month and day; 0 is no date.
class TDateOption : public TIntOption {
public:
    TDateOption(FieldRef<std::int32_t> field, ITextCtl* year, ITextCtl* month, ITextCtl* day, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    ITextCtl* year_;
    ITextCtl* month_;
    ITextCtl* day_;
};

//! An amount shown with 2 decimals; a change counts beyond 0.001 either way.
class TFix2Option : public TPlainRead<TFieldOption<double>> {
public:
    TFix2Option(FieldRef<double> field, ITextCtl* edit, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Double, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    ITextCtl* edit_;
};

//! An amount shown with 4 decimals. It stores and sends the edit read
//! tolerantly (blanks, commas and letters dropped) but compares the edit
//! read as a plain number, so "1 234.5" is stored as 1234.5 and still
//! counts as changed.
class TFix4Option : public TPlainRead<TFieldOption<double>> {
public:
    TFix4Option(FieldRef<double> field, ITextCtl* edit, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Double, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

protected:
    ITextCtl* edit_;
};

//! As TFix4Option, but compares what the edit would show: decimals of the
//! field beyond the fourth count as no change.
class TFix4DispOption : public TFix4Option {
public:
    using TFix4Option::TFix4Option;
    bool Changed(const TItem& item) const override;
};

//! An amount (4 decimals) with a count, sent together.
class TVPOption : public TPlainRead<TOption> {
public:
    TVPOption(FieldRef<double> value, FieldRef<std::int32_t> count, ITextCtl* valueEdit, ITextCtl* countEdit,
              int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::DoubleLong, &value_(item), &count_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void Clear(TItem& item) override;
    void ControlsToItem(TItem& item) override;
    void Copy(TItem& destination, const TItem& source) override;

private:
    FieldRef<double> value_;
    FieldRef<std::int32_t> count_;
    ITextCtl* valueEdit_;
    ITextCtl* countEdit_;
};

//! A packed date and a packed time, sent together. Cleared it holds time 0,
//! which shows as 0:0, unlike a cleared TTimeOption.
class TDTOption : public TPlainRead<TOption> {
public:
    TDTOption(FieldRef<std::int32_t> date, FieldRef<std::int32_t> time, ITextCtl* year, ITextCtl* month,
              ITextCtl* day, ITextCtl* hours, ITextCtl* minutes, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::LongLong, &date_(item), &time_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void Clear(TItem& item) override;
    void ControlsToItem(TItem& item) override;
    void Copy(TItem& destination, const TItem& source) override;

private:
    //! Whether the date edits, or the time edits, are all there.
    bool HasEdits() const;
    FieldRef<std::int32_t> date_;
    FieldRef<std::int32_t> time_;
    ITextCtl* year_;
    ITextCtl* month_;
    ITextCtl* day_;
    ITextCtl* hours_;
    ITextCtl* minutes_;
};

//! Seven byte flags, box i for byte i.
class TMultiCharOption2 : public TPlainRead<TFieldOption<std::array<char, 7>>> {
public:
    TMultiCharOption2(FieldRef<std::array<char, 7>> field, const std::array<ICheckCtl*, 7>& boxes, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Chars7, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    std::array<ICheckCtl*, 7> boxes_;
};

//! Eight bytes: a box (byte 0), a radio group's item index (byte 1), a box
//! (byte 2), a number 0..255 in an edit (byte 3) and four boxes (bytes 4-7).
class TMultiCharOption : public TPlainRead<TFieldOption<std::array<char, 8>>> {
public:
    TMultiCharOption(FieldRef<std::array<char, 8>> field, ICheckCtl* box0, IRadioCtl* group1, ICheckCtl* box2,
                     ITextCtl* number3, ICheckCtl* box4, ICheckCtl* box5, ICheckCtl* box6, ICheckCtl* box7,
                     int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Chars8, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    //! The byte each control stands for now (0 for a missing control).
    std::array<char, 8> ControlBytes() const;
    std::array<ICheckCtl*, 8> boxes_;  // none at 1 and 3
    IRadioCtl* group_;
    ITextCtl* number_;
};
