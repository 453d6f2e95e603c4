#pragma once
// TFServerFilesPDF: "Документы/Файлы на сервере для скачивания". The
// server's documents and files for the user's firm, by kind and, for two
// kinds, by date; the entries the user may not receive are marked when
// chosen, and Get downloads the chosen file section by section while the
// bar follows. The window is modal and lives as long as the terminal: a
// download goes on to its end when it is closed, and its date, kind and
// folder stay from one showing to the next.
#include <QDialog>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QCalendarWidget;
class QEventLoop;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

//! What the dialog asks of the file transfer and the session.
class IServerFilesHost {
public:
    virtual ~IServerFilesHost() = default;
    //! Asks for the names of a server folder (answered by ShowFileList).
    virtual void ListFolder(const std::string& path) = 0;
    //! Starts the download of a server file.
    virtual void StartDownload(const std::string& path) = 0;
    //! The list asked for is the terminal-version folder's (or another
    //! one's): a file received then is only reported as received.
    virtual void NewVersionListShown(bool shown) = 0;
    //! The user's firm code padded with "_".
    virtual std::string PaddedFirm() const = 0;
    //! A market of that code is held.
    virtual bool MarketCode(const std::string& code) const = 0;
};

class TFServerFilesPDF final : public QDialog {
    Q_OBJECT
public:
    explicit TFServerFilesPDF(IServerFilesHost& host, QWidget* parent = nullptr);
    ~TFServerFilesPDF() override;
    TFServerFilesPDF(const TFServerFilesPDF&) = delete;
    TFServerFilesPDF& operator=(const TFServerFilesPDF&) = delete;

    //! Shows the window modally on today's listing (the version folder's
    //! when asked); returns when it is closed. Asked again while shown, it
    //! prepares the window the same way and returns when it is closed.
    void Open(bool versions);
    //! What the showing does first: today's listing asked for twice (the
    //! version folder's, once more before, when asked).
    void Prepare(bool versions);
    //! The list request's answer.
    void ShowFileList(const std::vector<std::string>& entries);
    //! A section is in.
    void SectionArrived(int received, int count);
    //! The download ended: complete (the local file; the list is asked
    //! again and Refresh and Get are enabled) or dropped (empty; the
    //! buttons stay as they are).
    void DownloadEnded(const std::string& localPath);
    bool Downloading() const { return downloading_; }
    //! The calendar's date and the kind of listing chosen.
    std::chrono::year_month_day Date() const;
    int Kind() const { return Type(); }
    const std::string& ServerFolder() const { return serverFolder_; }

    QGroupBox* MainGroupBox = nullptr;
    QCalendarWidget* FileMonthCalendar = nullptr;
    QPushButton* BitBtnRefresh = nullptr;
    QListWidget* ListBoxFilesNames = nullptr;
    QPushButton* BitBtnGet = nullptr;
    QRadioButton* RadioType[5] = {};
    QLineEdit* EditRepName = nullptr;
    QProgressBar* ProgressBarFileRecieved = nullptr;

    void BitBtnRefreshClick();
    void ListBoxFilesNamesClick();
    void BitBtnGetClick();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    //! Empties the list without choosing anything.
    void ClearList();
    int Type() const;
    //! The selected entry's name; none while no entry is selected (an
    //! entry's name may be empty).
    std::optional<std::string> Selected() const;

    IServerFilesHost& host_;
    std::string serverFolder_;
    bool downloading_ = false;
    // The showings asked for while the window was up, each waiting for it to close.
    std::vector<QEventLoop*> waits_;
};
