#pragma once
// TFirmSecDlg: the firm-and-sector picker's form over its model
// (TFirmSecDlgModel): the firms' list box on the left, the sectors' on the
// right, one row of each to select. One form for the run, made with the
// main window.
#include <memory>

#include "orders/model/FirmSecDlgModel.h"
#include "ui/Dlg.h"

class QLabel;
class QListWidget;

class TFirmSecDlg final : public TDlg, public IFirmSecDlgView {
    Q_OBJECT
public:
    explicit TFirmSecDlg(QWidget* parent = nullptr);
    ~TFirmSecDlg() override;

    TFirmSecDlgModel& Model() { return model_; }
    //! Runs the picker (the model's ShowModal over this form).
    int ShowModal(std::uint32_t firm, std::uint32_t sector) { return model_.ShowModal(firm, sector); }

    //! The model's lists into the list boxes, and the selections back.
    void ShowLists();
    void ReadLists();

    // IFirmSecDlgView
    int Exec() override;
    void Focus(const std::string& name) override;

    QLabel* Label1;  //!< "Фирма:"
    QLabel* Label2;  //!< "Сектор:"
    QListWidget* FListBox;
    QListWidget* SListBox;

private:
    TFirmSecDlgModel model_;
};

//! The firm-and-sector step of a report: with both known it asks nothing;
//! else the picker, whose choice replaces both. True when the report is
//! abandoned.
bool AskFirmAndSector(TFirmSecDlgModel& picker, std::uint32_t& firm, std::uint32_t& sector);
