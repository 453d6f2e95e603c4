#pragma once
// The small forms of the grid windows: the column dialog (show or hide each
// column of one window), the dialog that brings hidden columns back, and
// the sheet-name dialog of the favourites window. Each holds its window by
// a weak pointer across its modal loop: a window closed meanwhile (its
// group reset) is left alone when OK comes. The steps before and after the
// loop are callable without it (Prepare, Apply), so tests fill the
// controls and press OK themselves.
#include <string>
#include <vector>

#include <QPointer>

#include "grids/ColInfo.h"
#include "ui/Dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class TMDIChild;

class TColumnDlg : public TDlg {
    Q_OBJECT
public:
    explicit TColumnDlg(QWidget* parent = nullptr);
    //! The window whose columns the dialog edits.
    QPointer<TMDIChild> Window;

    //! Steps before the loop: 3 without a window or columns, else 0.
    int Prepare();
    //! The check boxes' states into the window's list (OK).
    void Apply();
    //! Prepare, the loop, Apply on OK; the modal result.
    int ShowModal();
    //! For a window: a new dialog over it, shown.
    static int Run(TMDIChild* window);

    const std::vector<QCheckBox*>& Boxes() const { return boxes_; }
    //! A box got the focus: it becomes the active one.
    void CheckBoxEnter(int index);
    //! A box was clicked (by mouse or key).
    void CheckBoxClick(int index);
    QScrollArea* ScrollBox1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TColList list_;
    std::vector<QCheckBox*> boxes_;
    int activeBox_ = -1;
    bool clickTaken_ = false;
};

class TColShowDlg : public TDlg {
    Q_OBJECT
public:
    explicit TColShowDlg(QWidget* parent = nullptr);
    QPointer<TMDIChild> Window;
    QLabel* L_ShowColimns = nullptr;
    QListWidget* ColNameList = nullptr;

    int Prepare();
    //! Shows the selected columns; false when none was selected (nothing done).
    bool Apply();
    int ShowModal();
    static int Run(TMDIChild* window);

private:
    std::vector<int> entries_;
};

class TChangeTab : public TDlg {
    Q_OBJECT
public:
    explicit TChangeTab(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QLineEdit* tab_name = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

    void Prepare(const std::string& name);
    //! The name for a modal result: the edit's text on OK, "0" on Cancel
    //! or for an empty name.
    std::string Result(int code) const;
    //! The dialog over a sheet name: the new name, or "0".
    static std::string ShowDlg(const std::string& name, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
