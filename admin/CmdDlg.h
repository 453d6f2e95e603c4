#pragma once
// The scheduled command form and the dialog that runs it: the model with its
// form, which is made the first time it is shown.
#include <memory>
#include <string>

#include "admin/model/CmdDlgModel.h"
#include "ui/Dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;
class RadioGroup;

class TCmdForm : public TDlg {
    Q_OBJECT
public:
    explicit TCmdForm(TCmdDlgModel& model, QWidget* parent = nullptr);

    //! The model's state onto the widgets; the tree is made again when asked.
    void Refresh(bool tree);

    RadioGroup* ObjType;
    QTreeWidget* TreeView1;
    RadioGroup* Action;
    QLineEdit* Hours;
    QLineEdit* Minutes;
    RadioGroup* Type;
    RadioGroup* CD;
    RadioGroup* TradeOrders;
    QWidget* Panel1;

private:
    QLineEdit* Edit(const char* name, int width);
    QCheckBox* Box(const char* name, int str);
    QLabel* Caption(const char* name, const QString& text);
    template <class F>
    void Act(F&& f);

    TCmdDlgModel& model_;
    bool refreshing_ = false;
};

class TCmdDlg final : public ICmdDlgView {
public:
    explicit TCmdDlg(TSessionContext& context);
    ~TCmdDlg() override;
    TCmdDlg(const TCmdDlg&) = delete;
    TCmdDlg& operator=(const TCmdDlg&) = delete;

    TCmdDlgModel& Model() { return model_; }
    const TCmdDlgModel& Model() const { return model_; }
    //! The form, made on first use.
    TCmdForm& Form();

    void Apply(bool treeChanged) override;
    int Exec() override;
    void Focus(const std::string& name, bool select) override;

private:
    TCmdDlgModel model_;
    std::unique_ptr<TCmdForm> form_;
};
