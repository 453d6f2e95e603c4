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
#include <QDialog>
#include <QFutureWatcher>
#include <functional>

#include "docs/model/PositionsFile.h"
#include "docs/model/PositionsModel.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QTimer;
class TPositionsTable;

class TfXMLPos final : public QDialog {
    Q_OBJECT
public:
    //! Chooses the file to read; an empty name when the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;
    //! Entries matched per event-loop turn.
    static constexpr int StepsPerTurn = 200;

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

    positions::TPositionsModel& Model() { return model_; }
    QString LogText() const;
    QString StatusText() const;

Q_SIGNALS:
    //! A file read is over: read, refused or stopped.
    void ReadDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void ResetView();
    void Parsed();
    void MatchSome();
    void EndRead();
    void AddLog(const std::string& line);
    void SetStatus(const QString& text);
    //! Stops a read in progress; what was matched stays listed.
    void StopRead();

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
    QString path_;
    FileChooser chooser_;
};
