#pragma once
// TfXMLPos: "Загрузить позиционные счета". Reads a positions file (XML)
// chosen by the user, lists its entries matched with the terminal's trade
// and position accounts beside their current incoming values, and the
// entries it refuses in the log below the grid.
//
// The file is read and parsed away from the UI thread; its entries are then
// matched a batch per event-loop turn, so the window stays live. While a
// file is read the open and load buttons are disabled, and closing the
// window stops the reading.
//
// "Загрузить" checks the client sums and sends the rows one at a time,
// decreases first: each row's request, its answer, then a short pause on a
// timer, the window live throughout. A row the server refuses keeps its
// status and gets a line in the log; the load goes on. "Отмена" stops a
// load after the row under way. A position account that comes back from
// the server refreshes its rows; "Свойства" (or a double click) opens the
// position account dialog for a row.
#include <QDialog>
#include <QFutureWatcher>
#include <functional>

#include "documents/model/PositionsFile.h"
#include "documents/model/PositionsModel.h"
#include "market/Accounts.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;
class TPositionsTable;

class TfXMLPos final : public QDialog, public IPositionWatch {
    Q_OBJECT
public:
    //! Chooses the file to read; an empty name when the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;
    //! Entries matched per event-loop turn.
    static constexpr int StepsPerTurn = 200;
    //! The pause after each row a load handed on.
    static constexpr int RowPauseMs = 100;

    explicit TfXMLPos(QWidget* parent = nullptr);
    ~TfXMLPos() override;

    //! In place of the open-file dialog (tests, screens).
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    //! The open button: the chosen file is read; a cancelled choice closes
    //! the window.
    void BitBtn1Click();
    //! Reads a file into the grid (the status bar says so meanwhile).
    void ReadFile(const QString& path);
    bool Reading() const;
    //! Checks the sums and sends the rows.
    void bbLoadClick();
    bool Loading() const { return loading_; }
    //! The position account dialog for a row; the row's new value shows
    //! what it sent.
    void EditRow(int row);
    //! Refreshes the rows of a position account while the window is up.
    void PositionRead(const TPosAcc& position) override;

    positions::TPositionsModel& Model() { return model_; }
    QString LogText() const;
    QString StatusText() const;

Q_SIGNALS:
    //! A file read is over: read, refused or stopped.
    void ReadDone();
    //! A load is over: done, refused by a check or stopped.
    void LoadDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void ResetView();
    void Parsed();
    void MatchSome();
    //! The reading's steps stop and its file is let go.
    void StopSteps();
    void EndRead();
    void AddLog(const std::string& line);
    void SetStatus(const QString& text);
    //! Stops a read in progress; what was matched stays listed.
    void StopRead();
    void SetBusy(bool busy);
    //! Hands the next row on, or ends the load.
    void NextRow();
    void RowAnswered(unsigned load, int row);
    void AfterRow(int row);
    void EndLoad();
    void ShowMenu(const QPoint& at);

    TSessionContext& context_;
    positions::TPositionsModel model_;
    TPositionsTable* table_;
    QTableView* sgPos_;
    QPlainTextEdit* LogMemo_;
    QLineEdit* eFilePath_;
    QPushButton* BitBtn1_;
    QPushButton* bbLoad_;
    QPushButton* bbCancel_;
    QStatusBar* StatusBar1_;
    QTimer* steps_;
    QFutureWatcher<positions::TParsed> reader_;
    positions::TParsed parsed_;
    std::size_t nextStep_ = 0;
    bool reading_ = false;
    bool loading_ = false;
    //! Tells the answers of a stopped load from the running one's.
    unsigned load_ = 0;
    positions::TLoadCursor cursor_;
    QTimer* pause_;
    IPositionWatch* previousWatch_;
    QString path_;
    FileChooser chooser_;
};
