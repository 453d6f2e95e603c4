#pragma once
// The dialog controls that field descriptors bind to, over Qt widgets. The
// adapters refer to widgets their dialog owns and outlives them. As in the
// old desktop toolkit, an edit's, a check box's and a radio group's change
// signal fires when the program changes them too.
#include <QGroupBox>
#include <QStringList>

#include "core/Controls.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

//! A line edit as a text control.
class QtEditCtl : public ITextCtl {
public:
    explicit QtEditCtl(QLineEdit* edit) : edit_(edit) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;

private:
    QLineEdit* edit_;
};

//! A check box as a check control.
class QtCheckCtl : public ICheckCtl {
public:
    explicit QtCheckCtl(QCheckBox* box) : box_(box) {}
    bool Checked() const override;
    void SetChecked(bool checked) override;

private:
    QCheckBox* box_;
};

//! A plain-text edit as a memo: lines joined by CR LF, the document's
//! modified flag as the memo's modified mark.
class QtMemoCtl : public IMemoCtl {
public:
    explicit QtMemoCtl(QPlainTextEdit* memo) : memo_(memo) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool Modified() const override;
    void SetModified(bool modified) override;

private:
    QPlainTextEdit* memo_;
};

//! A titled column of radio buttons with an item index: -1 while none is
//! selected. itemIndexChanged fires on every change of the index, by the
//! user or by the program.
class RadioGroup : public QGroupBox, public IRadioCtl {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& title = {}, QWidget* parent = nullptr);

    //! Replaces the choices; nothing is selected afterwards.
    void SetItems(const QStringList& items);
    QStringList Items() const { return items_; }

    int ItemIndex() const override { return index_; }
    void SetItemIndex(int index) override;
    int Count() const override { return static_cast<int>(items_.size()); }

Q_SIGNALS:
    void itemIndexChanged(int index);

private:
    void Clicked(int id);

    QButtonGroup* buttons_;
    QStringList items_;
    int index_ = -1;
};
