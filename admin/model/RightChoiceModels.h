#pragma once
// The two choices that lead to a new right, without their widgets: the
// object of a new right of a known owner (a market, sector, instrument,
// trade account, firm or system area, by the owner's kind), and the owner
// (a firm, a trader or, for a market, an operator) of a new right on a
// known object. Both then open the rights dialog. Entries are kept by
// number and looked up again after the form. Plain C++.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FormValues.h"

class TItem;
class TRightDlgModel;

//! An entry of the object kinds: its caption and kind code (17 market, 15
//! sector, 48 instrument, 23 trade account, 34 firm, 33 system area).
struct TRightObjectKind {
    std::string caption;
    int kind = 0;
};

//! The object kinds offered for an owner's object type; raises for a type
//! that holds no rights.
std::vector<TRightObjectKind> RightObjectKinds(int ownerType);
//! The window type of the objects of a kind code; 0 for the system areas.
int RightKindWndType(int kind);

class TRtObjectDlgModel final : private IFormHandler {
public:
    TRtObjectDlgModel(IFormView& view, TRightDlgModel& right) : view_(view), right_(right) {}
    TRtObjectDlgModel(const TRtObjectDlgModel&) = delete;
    TRtObjectDlgModel& operator=(const TRtObjectDlgModel&) = delete;

    //! Chooses the object of a new right of the owner and runs the rights
    //! dialog for it: its answer, or 2 when cancelled or a choice is gone.
    int ShowModal(TItem& owner);

private:
    //! A kind chosen lists its objects anew.
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    //! The objects of the kind of an entry.
    void Fill(int entry, TFormValues& values);

    IFormView& view_;
    TRightDlgModel& right_;
    std::vector<TRightObjectKind> kinds_;
    int wndType_ = 0;
    std::vector<std::uint32_t> objects_;
    TFormLists lists_;
};

class TRtSelectDlgModel final : private IFormHandler {
public:
    TRtSelectDlgModel(IFormView& view, TRightDlgModel& right) : view_(view), right_(right) {}
    TRtSelectDlgModel(const TRtSelectDlgModel&) = delete;
    TRtSelectDlgModel& operator=(const TRtSelectDlgModel&) = delete;

    //! Chooses the owner of a new right on a market, sector or instrument
    //! and runs the rights dialog for it.
    int ShowModal(TItem& object);

private:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    void Fill(int entry, TFormValues& values);

    IFormView& view_;
    TRightDlgModel& right_;
    int ownerWnd_ = 0;
    std::vector<std::uint32_t> owners_;
    TFormLists lists_;
};
