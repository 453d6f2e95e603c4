#pragma once
// The message form and the dialog that runs it: the model with its form,
// which is made the first time it is shown. Every text in it is plain text:
// a message is another user's words, never markup.
#include <memory>
#include <string>

#include "admin/model/MsgDlgModel.h"
#include "ui/Dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RadioGroup;

class TMsgForm : public TDlg {
    Q_OBJECT
public:
    explicit TMsgForm(QWidget* parent = nullptr);

    QLabel* L_NickName;
    QLineEdit* NickName;
    QLineEdit* Time;
    RadioGroup* Type;
    QCheckBox* Modal;
    QCheckBox* Certain;
    QCheckBox* Critical;
    QPlainTextEdit* Text;
    QPushButton* btnReply;
    //! Whether a received message is shown (the addressee stays in view).
    bool showing = false;

    //! The addressee is in view unless the message goes to all.
    void UpdateAddressee();
};

class TMsgDlg final : public IMsgDlgView {
public:
    TMsgDlg(TSessionContext& context, IMsgDlgHost& host);
    ~TMsgDlg() override;
    TMsgDlg(const TMsgDlg&) = delete;
    TMsgDlg& operator=(const TMsgDlg&) = delete;

    TMsgDlgModel& Model() { return model_; }
    //! The form, made on first use.
    TMsgForm& Form();

    void Setup(const TMsgDlgLook& look) override;
    int Exec() override;
    std::string Nick() const override;
    int Kind() const override;
    bool Urgent() const override;
    bool Critical() const override;
    bool Certain() const override;
    std::string Text() const override;
    void SetText(const std::string& text) override;
    void Focus(const std::string& name) override;

private:
    TMsgDlgModel model_;
    std::unique_ptr<TMsgForm> form_;
};
