#pragma once
// TFormTransitReport: the print preview of a transit order's report
// ("Просмотр/печать отчета по транзитному приказу"), on top of the other
// windows: the report's lines in a bold monospace face on A4 landscape
// pages, the page number centred under each, with page and zoom edits, fit
// buttons, Print and Exit. Each time the window comes to the front the
// pages are laid out again and fitted to the window.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QToolButton;

class TFormTransitReport final : public QDialog {
    Q_OBJECT
public:
    explicit TFormTransitReport(QWidget* parent = nullptr);
    ~TFormTransitReport() override;

    //! The report's lines, as the file's line view gives them (Windows-1251).
    void LoadReport(const std::vector<std::string>& cp1251Lines);
    const std::vector<std::string>& Lines() const { return lines_; }
    //! Lays the pages out again, first page, fitted to the window.
    void Prepare();
    int PageCount() const;
    //! Paints the report's pages on a device (the preview, a printer, a PDF).
    void PaintPages(QPagedPaintDevice& device) const;

    QLineEdit* EditPage = nullptr;
    QToolButton *PageUp = nullptr, *PageDown = nullptr;
    QLabel* LabQtyPage = nullptr;
    QPushButton* Print = nullptr;
    QLineEdit* EditZoom = nullptr;
    QToolButton *ZoomUp = nullptr, *ZoomDown = nullptr;
    QPushButton *ZoomFit = nullptr, *ZoomWidth = nullptr, *Exit = nullptr;
    QPrintPreviewWidget* QRPreview1 = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    void ShowPage(int page);
    void StepPage(int steps);
    void StepZoom(int steps);
    void ShowZoom();
    void EditPageKeyUp();
    void PrintClick();

    std::vector<std::string> lines_;
    QPrinter* printer_;
};
