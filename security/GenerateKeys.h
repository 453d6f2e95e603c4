#pragma once
// TGenerateKeys: the key form over its model (TGenerateKeysModel). The first
// page takes the nick, the passwords and the e-mail and collects mouse moves
// for the key's seed; the key is then made on a worker thread while the
// status line shows the library's progress marks; the second page holds the
// protocol of the run and sends the certificate request.
#include <memory>
#include <string>
#include <thread>

#include "security/model/GenerateKeysModel.h"
#include "ui/Dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class QGroupBox;
class QFrame;
class RadioGroup;

class TGenerateKeys final : public TDlg {
    Q_OBJECT
public:
    TGenerateKeys(KeyState& keys, IGenerateKeysHost& host, QWidget* parent = nullptr);
    //! Waits for a key still being made.
    ~TGenerateKeys() override;

    //! Shows the form modally for the nick (empty: typed in the form).
    int ShowModal(const std::string& nick);
    //! Puts the model's state into the widgets (also for tests).
    void ShowState();
    //! A protocol line from the certificate letters while the form is open.
    void AddProtocol(const std::string& line);
    TGenerateKeysModel& Model() { return model_; }
    //! A mouse move at a point of the first page (the event filter's work;
    //! tests call it).
    void MouseMoved(int x, int y);
    //! The key is being made on the worker.
    bool Generating() const { return worker_.joinable() && model_.CurrentPhase() == TGenerateKeysModel::Phase::Generating; }

    QTabWidget* PageControl;
    QWidget* TabSheetGenerateKeys;
    QWidget* TabSheetProtocol;
    QLineEdit* EditNick;
    QLabel* LabelBeginPassword;
    QLineEdit* EditOldPassword;
    QLineEdit* EditNewPassword1;
    QLineEdit* EditNewPassword2;
    QLineEdit* EditEmail;
    QLabel* LabelStar;
    QLabel* LabelStartDefinition;
    RadioGroup* RadioGroupKeysStores;
    QGroupBox* GroupBoxUSB;
    QLineEdit* EditPasswordUSB;
    QCheckBox* CheckBoxFillPassword;
    QCheckBox* CheckBoxChangeUserIKeyPassword;
    QProgressBar* ProgressBarUserData;
    QFrame* PanelStatus;
    QLabel* LabelStatus;
    QPushButton* ButtonStartGeneration;
    QPlainTextEdit* MemoProtocol;
    QPushButton* ButtonSRCert;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonStartGenerationClick();
    void ButtonSRCertClick();
    void RunGeneration();
    void Joined();

    TGenerateKeysModel model_;
    //! The nick last written into its edit from the model.
    std::string shownNick_;
    std::thread worker_;
};
