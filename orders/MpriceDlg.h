#pragma once
// TMpriceDlg: the valuation group dialog's form, "Параметры группы". Its
// edits and radio group are the controls the valuation group's fields bind;
// made once for the run. The model (TMpriceDlgModel) does the rest; the
// buttons only close the form.
#include <memory>

#include "orders/model/MpriceDlgModel.h"
#include "ui/ModelForm.h"

class QComboBox;

class TMpriceDlg final : public TModelForm, public IMpriceDlgView {
    Q_OBJECT
public:
    explicit TMpriceDlg(QWidget* parent = nullptr);
    ~TMpriceDlg() override;
    TMpriceDlgModel& Model() { return *model_; }
    const TMpriceDlgModel& Model() const { return *model_; }

    // IMpriceDlgView
    void ShowList(const std::string& name, const std::vector<std::string>& rows, int selected) override;
    int Selected(const std::string& name) const override;
    int Exec() override { return exec(); }
    void Focus(const std::string& name) override { FocusControl(name, true); }

protected:
    void Refresh() override {}

private:
    QComboBox* Box(const std::string& name) const;

    std::int32_t sectorId_ = 0;
    std::int32_t groupId_ = 0;
    QComboBox* sectors_ = nullptr;
    QComboBox* groups_ = nullptr;
    std::unique_ptr<TMpriceDlgModel> model_;
};
