#pragma once
// The parameter form of markets, sectors, groups and instruments and the
// dialog that runs it: its pages and controls are made from the model's
// table of controls the first time it is shown, and show the model's state.
#include <map>
#include <memory>
#include <string>

#include "admin/model/InstrDlgModel.h"
#include "ui/Dlg.h"

class QComboBox;
class QTabWidget;
class QWidget;

class TInstrForm : public TDlg {
    Q_OBJECT
public:
    explicit TInstrForm(TInstrDlgModel& model, QWidget* parent = nullptr);

    //! The model's state onto the widgets.
    void Refresh();

    QTabWidget* PageControl1 = nullptr;

private:
    void MakeControl(const TInstrCtlDef& def, QWidget* page);
    //! A control's value as the model holds it (a text only when it differs,
    //! so that the caret stays where the user types).
    void ShowValue(const TInstrCtlDef& def, const std::string& name, QWidget* widget);
    void ShowCurrencies(const std::string& name, QComboBox* box);
    //! A user's action, then the model's state shown.
    template <class F>
    void Act(F&& f);

    TInstrDlgModel& model_;
    //! Each control's row: shown while one of its controls is.
    std::map<std::string, QWidget*> rowOf_;
    std::map<QWidget*, std::vector<std::string>> rows_;
    bool refreshing_ = false;
};

class TInstrDlg final : public IInstrDlgView {
public:
    explicit TInstrDlg(TSessionContext& context);
    ~TInstrDlg() override;
    TInstrDlg(const TInstrDlg&) = delete;
    TInstrDlg& operator=(const TInstrDlg&) = delete;

    TInstrDlgModel& Model() { return model_; }
    const TInstrDlgModel& Model() const { return model_; }
    //! The form, made on first use.
    TInstrForm& Form();

    void Apply() override;
    int Exec() override;
    void Focus(const std::string& name, bool select) override;
    std::string ChooseScheduleFile() override;

private:
    TInstrDlgModel model_;
    std::unique_ptr<TInstrForm> form_;
};
