#pragma once
// Three small forms: the about box, the notice that the terminal is older
// than the server expects (with the link to the download page), and the view
// of one depository message beside its counterpart.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Dlg.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

//! The version of the program and of its build.
constexpr int ProgramVersionMajor = 2;
constexpr int ProgramVersionMinor = 53;
constexpr int ProgramBuild = 1;
//! The page the update notice leads to (a setting of the build; may be empty).
extern const char* const DownloadPage;

//! The program's picture, drawn rather than shipped.
QPixmap ProgramPicture(const QSize& size);
//! The program's icon: the picture's square form.
QIcon ProgramIcon();

class TAboutBox : public TDlg {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    //! Texts in the language of the moment (at creation and each activation).
    void FormCreate();
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Author;
    QLabel* Contact;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class TUpdateOpt : public TDlg {
    Q_OBJECT
public:
    explicit TUpdateOpt(QWidget* parent = nullptr);
    void FormActivate();
    //! Opens the download page.
    void l_linkClick();
    QLabel* l_message;
    QLabel* l_link;
    QLabel* AdvOfficeImage1;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

//! One depository message as its view shows it.
struct DepoMessage {
    uint32_t id = 0;
    bool outgoing = false;
    std::string text;  //!< the first text followed by the second
    std::string reference1, reference2;
};

//! The first message whose first reference is the message's second one, or
//! whose second reference is its first one; nullptr when none.
const DepoMessage* FindDepoCounterpart(const DepoMessage& message, const std::vector<DepoMessage>& all);

class TDepoMsgDlg : public TDlg {
    Q_OBJECT
public:
    explicit TDepoMsgDlg(QWidget* parent = nullptr);
    //! Prepares the view of the message (its comment halves are already in
    //! commentText and commentText2) and runs it; the modal result.
    int ShowModal(const DepoMessage& message, const std::vector<DepoMessage>& all);
    //! Fills the view without running it.
    void Prepare(const DepoMessage& message, const std::vector<DepoMessage>& all);
    //! The message shown, by number: the view outlives nothing it points to.
    uint32_t MessageId() const { return messageId_; }

    QLabel* inLabel;
    QLabel* outLabel;
    QPlainTextEdit* inText;
    QPlainTextEdit* outText;
    QLabel* comment;
    QPlainTextEdit* commentText;
    QPlainTextEdit* commentText2;  //!< hidden: the second half of a long comment
    QPlainTextEdit* inText2;       //!< hidden: the second half of a long text

private:
    uint32_t messageId_ = 0;
};
