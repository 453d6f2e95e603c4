#pragma once
// TFIncomingDocPDF: "Документы на локальном компьютере". The documents the
// file transfer stored on this computer, of a date or the common files. A
// chosen document opens in its program; a PDF that came with detached
// signatures opens as a copy with one more page that prints them with the
// result of each check, and a few seconds later the user is asked to
// countersign it and send the countersignature to the server (the window
// waits disabled meanwhile, letters still served). From here the signature
// check of the date's documents starts. Both windows are shown modally; the
// errors of a view or a countersigning reach the program's error display.
#include <QDialog>
#include <QPointer>
#include <chrono>
#include <string>
#include <vector>

#include "documents/model/LocalDocuments.h"

class QCalendarWidget;
class QEventLoop;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class TFCheckSignPDF;

//! What the local documents ask of the session.
class ILocalDocumentsHost {
public:
    virtual ~ILocalDocumentsHost() = default;
    //! Checks the detached signature n of a document; raises when it
    //! cannot be checked (no signature file, no certificate in time).
    virtual localdocs::CheckResult CheckSignature(const std::string& path, int n) = 0;
    //! Opens a file with the program the desktop associates with it.
    virtual void OpenFile(const std::string& path) = 0;
    //! Signs the document as the logged-in user (signature 2) and sends the
    //! signature file to the server; raises when that cannot be done.
    virtual void Countersign(const std::string& path) = 0;
};

class TFIncomingDocPDF final : public QDialog {
    Q_OBJECT
public:
    //! The pause before the countersigning question.
    static constexpr int CountersignDelayMs = 3000;

    explicit TFIncomingDocPDF(ILocalDocumentsHost& host, QWidget* parent = nullptr);
    ~TFIncomingDocPDF() override;

    //! Shows the window modally on today's date, or, after a download, on
    //! the server dialog's date and kind (`common`: its common files), and
    //! returns the modal result. Asked for while the window is up, it lists
    //! what is asked for there and returns, as any showing, once the window
    //! is closed.
    int ShowDocuments(bool fromServer, std::chrono::year_month_day date = {}, bool common = false);
    //! What a showing does before the window comes up: the date and kind,
    //! and the listing.
    void Prepare(bool fromServer, std::chrono::year_month_day date = {}, bool common = false);

    void ListRefresh();
    void ListBoxFilesNamesClick();
    void BitBtnViewClick();
    //! Shows the check window modally over the listed folder.
    void BitBtnCheckSignsClick();
    //! The countersigning question is due (normally from the timer).
    void AskCountersign();

    const std::string& Folder() const { return DocumentFolder; }
    bool CountersignPending() const { return !pendingSign_.empty(); }
    TFCheckSignPDF* CheckForm() const;

    QGroupBox* MainGroupBox = nullptr;
    QCalendarWidget* FileMonthCalendar = nullptr;
    QListWidget* ListBoxFilesNames = nullptr;
    QPushButton* BitBtnView = nullptr;
    QLineEdit* EditRepName = nullptr;
    QPushButton* BitBtnCheckSigns = nullptr;
    QRadioButton* RadioType[2] = {};

protected:
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    int Type() const;
    std::string Selected() const;
    void View(const std::string& name);

    ILocalDocumentsHost& host_;
    std::string DocumentFolder;
    std::string pendingSign_;
    QTimer* signTimer_ = nullptr;
    QPointer<TFCheckSignPDF> checkForm_;
    // The showings asked for while the window was up, each waiting for it
    // to close.
    std::vector<QEventLoop*> waits_;
};
