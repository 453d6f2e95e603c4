#pragma once
// TFormDealSign: the print preview of a signed deal report (on-line, repo
// or automatic repo), A4 landscape, in the program's one report preview
// (opening fitted to the width). Each window owns its own
// report, so a second document opens a second window and never refills the
// first. The page header repeats on every page with the exchange's name,
// the report's kind, the state of the exchange's signature, the date, the
// time and the market (the automatic repo report names none); the deals
// follow in the report's groups, and the last page ends with the warning,
// the notes and the signature's lines. The signature's state starts as "Непроверяема" and is
// set once the check of this document ends.
#include <array>
#include <functional>
#include <string>

#include "documents/DealReports.h"
#include "documents/ReportPreview.h"
#include "documents/model/DealReport.h"

class QPagedPaintDevice;

class TFormDealSign final : public TReportPreview {
    Q_OBJECT
public:
    //! `marketName` is the market's Russian full name (empty when unknown).
    TFormDealSign(dealreport::Report report, std::string fileName, std::string marketName,
                  QWidget* parent = nullptr);

    void SetSignatureStatus(dealreport::SignatureStatus status);
    //! Whether a confirmer's name prints under its caption. A form that has
    //! shown a document without a confirmer has emptied the caption, and
    //! later documents of that form print the name alone.
    void SetConfirmerCaption(bool shown) { confirmerCaption_ = shown; }
    bool ConfirmerCaption() const { return confirmerCaption_; }
    dealreport::SignatureStatus Status() const { return status_; }
    const dealreport::Report& Report() const { return report_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& MarketName() const { return marketName_; }

    //! Paints every page on a device (the preview, a printer, a PDF); the
    //! clock is read once, so all pages of one pass show the same time.
    void PaintPages(QPagedPaintDevice& device) const;

protected:
    //! Print: the printer's dialog, then the report's print pass made
    //! again where it has one, then the pages on the printer chosen.
    void PrintClick() override;

private:
    dealreport::Report report_;
    std::string fileName_;
    std::string marketName_;
    dealreport::SignatureStatus status_ = dealreport::SignatureStatus::NotChecked;
    bool confirmerCaption_ = true;
};

//! The program's deal report windows: each report in a window of its own,
//! its signature checked once the window is up.
class TDealReportWindows final : public IDealReportWindows {
public:
    using Check = std::function<dealreport::SignatureStatus(const std::string& path)>;
    explicit TDealReportWindows(Check check) : check_(std::move(check)) {}
    void ShowReport(dealreport::Report report, const std::string& path, const std::string& marketName) override;
    //! A document without a confirmer empties the caption of its kind's
    //! form for every later document.
    void ConfirmerRead(const dealreport::Report& report) override;

private:
    Check check_;
    // Per kind of report: a document without a confirmer has been shown.
    std::array<bool, 3> captionEmptied_{};
};
