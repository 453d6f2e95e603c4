#pragma once
// TSectorDlg: the report launchers' sector picker over its model
// (TSectorDlgModel): one list box of the sectors, one row to select.
#include "documents/model/SectorDlgModel.h"
#include "ui/Dlg.h"

class QListWidget;

class TSectorDlg final : public TDlg, public ISectorDlgView {
    Q_OBJECT
public:
    explicit TSectorDlg(QWidget* parent = nullptr);
    ~TSectorDlg() override;

    TSectorDlgModel& Model() { return model_; }

    //! The model's list into the list box, and the selection back.
    void ShowList();
    void ReadList();

    // ISectorDlgView
    int Exec() override;
    void FocusList() override;

    QListWidget* SListBox;

private:
    TSectorDlgModel model_;
};
