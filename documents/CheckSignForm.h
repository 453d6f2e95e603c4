#pragma once
// TFCheckSignPDF: "Проверка электронной подписи". Checks the detached
// signatures of every document of a folder of received documents and
// writes what it found, one line per document and per signature, then the
// statistics. The window is modal; the run goes one signature at a time
// from the event loop, so the window stays live; closing the window stops
// it. Coming back to the
// window from another one runs the check again from the start; coming back
// from the run's own boxes and certificate waits does not.
#include <QDialog>
#include <memory>
#include <string>

#include "documents/model/LocalDocuments.h"

class QGroupBox;
class QTextEdit;

class TFCheckSignPDF final : public QDialog {
    Q_OBJECT
public:
    explicit TFCheckSignPDF(localdocs::CheckRun::Checker check, QWidget* parent = nullptr);
    ~TFCheckSignPDF() override;

    //! The folder the next run checks ("/" at its end).
    void SetFolder(const std::string& folder) { DocumentFolder = folder; }
    //! Clears the text and starts a run (unless one is under way).
    void FormActivate();
    //! Shows the window modally and, once it is up, runs the check of the
    //! folder; returns the modal result.
    int ShowModal();
    bool Running() const { return running_; }

    std::string DocumentFolder;
    QGroupBox* GroupBox1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Next();
    void Show(const localdocs::ReportLine& line);

    localdocs::CheckRun::Checker check_;
    std::unique_ptr<localdocs::CheckRun> run_;
    std::size_t shown_ = 0;
    bool running_ = false;
    // The window lost the focus while no run was under way: coming back
    // is coming from another window (a run's own boxes and waits come
    // and go while it runs).
    bool awayIdle_ = false;
};
