#pragma once
// TReportPreview: the one print preview of every report the terminal prints
// (a transit order's report, the signed deal reports, the summaries and
// certificates, a chart): the pages under one row of controls, left to
// right the page edit with its arrows and the page count, Print, the zoom
// edit with its arrows, "whole page" and "page width", and Exit at the
// right end. It opens with the page's width fitted to the window, so that
// no report opens cut on the right. The owner gives the printer's page and
// what paints the pages.
#include <functional>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QShowEvent;
class QToolButton;

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    //! Paints every page on the printer it is given (the preview's, or the
    //! one the user prints on).
    using Painter = std::function<void(QPrinter&)>;

    explicit TReportPreview(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TReportPreview() override;

    void SetPainter(Painter paint) { paint_ = std::move(paint); }
    //! The printer the pages are laid out for: its page size and
    //! orientation are the owner's to set before the preview shows.
    QPrinter& Printer() { return *printer_; }

    //! Lays the pages out again, shows the first, fitted to the width.
    void Prepare();
    //! The pages laid out (at least one).
    int PageCount() const;
    //! The zoom shown, in percent.
    int Zoom() const;

    QLineEdit* EditPage = nullptr;
    QToolButton *PageUp = nullptr, *PageDown = nullptr;
    QLabel* LabQtyPage = nullptr;
    QPushButton* Print = nullptr;
    QLineEdit* EditZoom = nullptr;
    QToolButton *ZoomUp = nullptr, *ZoomDown = nullptr;
    QPushButton *ZoomFit = nullptr, *ZoomWidth = nullptr, *Exit = nullptr;
    QPrintPreviewWidget* QRPreview1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    //! Print: the printer's dialog, then the pages on the printer chosen.
    virtual void PrintClick();

private:
    void ShowPage(int page);
    void StepPage(int steps);
    void StepZoom(int steps);
    void ShowZoom();
    void EditPageKeyUp();

    Painter paint_;
    QPrinter* printer_;
    bool prepared_ = false;
};
