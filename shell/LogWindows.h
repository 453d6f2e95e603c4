#pragma once
// The two log windows: the system log's window, fed with every line as it
// is written, and the protocol-log viewer that loads and checks a day of
// the system log or of the protocol log behind an access code. Both save
// their lines as plain text and print them.
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

//! Prints lines on the printer's pages, "Page N" at the top right of the
//! first line of every page; the line step is the font's size in the
//! printer's resolution times 5/3.
void PrintLogLines(QPrinter& printer, const QStringList& lines, const QFont& font);

//! What both log windows share: the lines, the button panel, save and print.
class TLogWindowBase : public QWidget {
    Q_OBJECT
public:
    QPlainTextEdit* Log;
    QFrame* ControlPanel;
    QPushButton* BtnSave;
    QPushButton* BtnPrint;
    QPushButton* BtnClose;

    void BtnSaveClick();
    void BtnPrintClick();
    QStringList Lines() const;

protected:
    explicit TLogWindowBase(QWidget* parent);
    //! Controls laid out left to right in the panel.
    void AddToPanel(QWidget* widget);
    //! Esc is the Close button's key.
    void keyPressEvent(QKeyEvent* event) override;
};

//! The system log's window: on top of everything while "Always on the top"
//! is ticked, a child window of the MDI area otherwise. Closing hides it (or
//! minimises the child); it is never freed by closing.
class TLogWnd : public TLogWindowBase {
    Q_OBJECT
public:
    explicit TLogWnd(QWidget* owner, QMdiArea* area);
    QCheckBox* AlwaysOnTop;
    QPushButton* BtnClear;

    //! One line as the screen shows it.
    void AddLine(const std::string& line);
    void AlwaysOnTopClick();
    void BtnClearClick();
    void BtnCloseClick();
    //! Shows the window where it lives now.
    void ShowWindow();
    //! The sub-window while it is a child, else null.
    QMdiSubWindow* ChildFrame() const { return frame_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* owner_;
    QMdiArea* area_;
    QMdiSubWindow* frame_ = nullptr;
};

//! The protocol-log viewer.
class TLog2Wnd : public TLogWindowBase {
    Q_OBJECT
public:
    //! `dataDir` holds the day files; `protocolPath` is the protocol log.
    TLog2Wnd(QWidget* owner, std::string dataDir, std::string protocolPath);
    QLabel* Label1;
    QLineEdit* Text;
    QLabel* Label2;
    QLineEdit* Date;
    QPushButton* BtnLoad;

    void BtnLoadClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Show(const std::vector<std::string>& lines);

    std::string dataDir_, protocolPath_;
};
