#pragma once
// Report descriptions: a short report code and a readable description, kept
// by the server in root group 14 (window type 28). The document windows show
// a document's description through the code its file name begins with; staff
// add and edit descriptions through the report description dialog, which the
// documents feature provides (IReportDialogs). Plain C++.
#include <cstdint>
#include <string>

#include "core/Controls.h"
#include "core/Item.h"

class TRepdesc final : public TItem {
public:
    static constexpr std::uint16_t Type = 93;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtReportDescs; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! The default colour, deleted or not.
    std::uint32_t RowColor() const override { return 0; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 14; }
    void Arrived() override {}
    //! Opens the dialog for a new description.
    void AddItem() override;
    //! Opens the dialog on this description.
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    std::string Code;
    std::string Desc;
};

//! The report description dialog's two edits.
struct TRepDlgBinding {
    ITextCtl* Code = nullptr;
    ITextCtl* Desc = nullptr;
};

//! The documents feature's dialogs as the item classes see them.
class IReportDialogs {
public:
    virtual ~IReportDialogs() = default;
    //! The report description dialog's controls; read once, when the field
    //! lists are built.
    virtual const TRepDlgBinding& RepDlg() const = 0;
    //! The report description dialog: for a new description (none), or on
    //! the description of that number.
    virtual void ShowRepDlg(std::uint32_t editedId) = 0;
};

//! The documents dialogs of the context in force (TSessionParts::ReportDialogs);
//! without any installed the fields bind no control and a dialog cannot open.
IReportDialogs& ReportDialogs();

//! Registers the report description class.
void RegisterReportClasses();
