#pragma once
// TRepDlgModel: the report description dialog without its form. OK on a new
// description sends a create request (group 14, type 93) with the two edits;
// OK on a description that is still there sends a change request of the
// fields edited, and nothing when none was; Cancel sends nothing. The item
// itself changes only when the server's update comes.
#include <cstdint>

//! The form as the model sees it.
class IRepDlgView {
public:
    virtual ~IRepDlgView() = default;
    //! Shows the form modally; the modal result (1 OK, 2 Cancel).
    virtual int Exec() = 0;
};

class TRepDlgModel {
public:
    //! Takes the prototype of type 93; raises "Wrong Item Type in RepDlg
    //! constructor" when the type table has none of that class.
    explicit TRepDlgModel(IRepDlgView& view);

    //! Shows the dialog for a new description (0) or on the description of
    //! that number (its fields into the edits first); answers the modal
    //! result (1 OK also when nothing needed sending).
    int ShowModal(std::uint32_t editedId);

private:
    IRepDlgView& view_;
};
