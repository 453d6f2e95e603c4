#pragma once
// The sound options: one row per sound (switch, file, browse, try), in the
// order 1, 2, 3, 4, 5, 7, 8, 6 from the top. OK keeps the form open on the
// first switched-on row whose file does not exist.
#include <functional>
#include <string>

#include "shell/Settings.h"
#include "ui/Dlg.h"

class QCheckBox;
class QLineEdit;
class QToolButton;

class TSndBox : public TDlg {
    Q_OBJECT
public:
    //! `play` tries a file (the main window's player, forced).
    explicit TSndBox(std::function<void(const std::string&)> play, QWidget* parent = nullptr);

    //! Texts, then the table into the rows, then the modal loop; on OK the
    //! rows go back into the table. The modal result.
    int ShowModal(MainFormSettings& sounds);

    //! Fills the rows from the table.
    void Fill(const MainFormSettings& sounds);
    //! The rows in table order 1..8 (index 0 is row 1): the first switched-on
    //! one whose file is missing shows "File not found: " and gets the
    //! focus; false then.
    bool RowsPass();
    //! The rows into the table.
    void Store(MainFormSettings& sounds) const;

    QCheckBox* CheckBox[8];
    QLineEdit* Edit[8];
    QToolButton* Browse[8];
    QToolButton* PlayButton[8];

private:
    void SetTexts();
    void BrowseClick(int row);

    std::function<void(const std::string&)> play_;
};
