#pragma once
// The rights dialog without its widgets: one right's view and modify levels
// and its flag boxes, laid out by the kind of the right's owner and of its
// object, sent as a create or a change of the rights byte. What the dialog
// does not offer (a flag it hides, a level its radio group has no entry
// for, the bits no box stands for) is carried over from the stored byte,
// so an OK that changes nothing sends nothing. Plain C++.
#include <cstdint>
#include <string>

#include "core/Controls.h"
#include "core/FormValues.h"
#include "market/AdminDialogs.h"

class TItem;

//! What the rights dialog shows for one owner and object.
struct TRightLayout {
    //! The looks of `View`, `Modify`, `Bit4`-`Bit7` and the form.
    TFormState state;
    //! Entries of the `View` and `Modify` radio groups: 2, or 3 with "Not
    //! Visible" and "Disabled".
    int viewEntries = 2;
    int modifyEntries = 2;
};

//! The name of a system area (object window type 0: 1 the main board, 3
//! organisations, 4 firms, 5 users); raises for another number.
std::string SystemAreaName(std::uint32_t id);
//! The layout for a right of an owner (its object type) on an object of a
//! window type (0: the system area `objectId`), as the logged-in user sees
//! it; raises for an owner or an object the dialog knows nothing of.
TRightLayout RightLayout(int ownerType, int objWndType, std::uint32_t objectId);
//! What the controls show of a rights byte: a level without an entry shows
//! none chosen.
TFormValues RightsToForm(std::uint8_t rights, const TRightLayout& layout);
//! The rights byte the controls make of the stored one: the levels and flags
//! the user may set are taken from the controls, everything else is kept.
//! A new right (`fresh`) has nothing stored: both levels are taken from the
//! controls whether the user may set them or not.
std::uint8_t RightsFromForm(std::uint8_t stored, const TRightLayout& layout, const TFormValues& values,
                            bool fresh = false);

class TRightDlgModel final : private IFormHandler, private IRightsCtl {
public:
    explicit TRightDlgModel(IFormView& view);
    //! The same over the object variables of a binding made elsewhere,
    //! whose rights control hands on to this model's (`Binding().Rights`).
    TRightDlgModel(IFormView& view, const TRightDlgBinding& variables);
    TRightDlgModel(const TRightDlgModel&) = delete;
    TRightDlgModel& operator=(const TRightDlgModel&) = delete;

    const TRightDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a right: 1 after OK, 2 cancelled, refused or the
    //! right gone meanwhile.
    int ShowModal(TItem& right);
    //! Runs the dialog for a new right of an owner (a user or a firm) on an
    //! object of a window type (0: the system area `objectId`).
    int ShowNew(TItem& owner, int objWndType, std::uint32_t objectId);

private:
    void Changed(const std::string&, TFormValues&, TFormState&) override {}
    void SetRights(std::uint8_t rights) override { rights_ = rights; }
    std::uint8_t GetRights() const override { return rights_; }
    int RightOwnerType() const override;

    //! The form for the loaded right (id 0: a new one) of the owner.
    int Run(std::uint32_t rightId, TItem& owner, int objWndType, std::uint32_t objectId, const std::string& objName);

    IFormView& view_;
    std::uint8_t rights_ = 0;
    int ownerType_ = 0;
    std::int32_t objectIdValue_ = 0;
    char objWndTypeValue_ = 0;
    std::int32_t* objectId_ = &objectIdValue_;
    char* objWndType_ = &objWndTypeValue_;
    TRightDlgBinding binding_;
};
