#pragma once
// The signed deal reports of one connection: a request of the deals
// windows goes out as file operation 5 and is remembered; the answer takes
// the oldest request still waiting (the server answers in order), its
// document is stored in the data folder "DealSign" and read while the
// deals it names are still found, and the report is shown. Its signature
// is checked afterwards for this document alone, and the window says
// whether it is valid, invalid or could not be checked.
//
//   TDealReports reports(protocol, keys, certificates, windows);  // registers 23/5
//   reports.Send(market, repo, deals);
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "documents/model/DealReport.h"

class ICertificateForm;
class TLetter;
class TProtocol;
struct KeyState;

//! Where the received reports are shown.
class IDealReportWindows {
public:
    virtual ~IDealReportWindows() = default;
    //! Shows a deal report stored at `path`; the window asks
    //! `CheckSignature` for its state once it is up. `marketName` is the
    //! market's Russian full name, empty when unknown.
    virtual void ShowReport(dealreport::Report report, const std::string& path, const std::string& marketName) = 0;
    //! A document's participants are read: whether its first one named a
    //! confirmer holds for its kind of report from now on, also when a
    //! later step of that document fails.
    virtual void ConfirmerRead(const dealreport::Report& report) = 0;
};

class TDealReports {
public:
    using Deals = std::vector<std::pair<std::int32_t, std::int32_t>>;

    //! Registers the handler of the incoming file operation 5.
    TDealReports(TProtocol& protocol, KeyState& keys, std::function<ICertificateForm&()> certificates,
                 IDealReportWindows& windows);
    //! Takes the handler back.
    ~TDealReports();
    TDealReports(const TDealReports&) = delete;
    TDealReports& operator=(const TDealReports&) = delete;

    //! Asks for the report of the deals (group, deal number) of a market.
    void Send(std::int32_t marketId, bool repo, const Deals& deals);
    //! A new connection: no answer to an earlier one will come.
    void NewLogin() { sent_.clear(); }
    //! The answer to the oldest request.
    void Receive(TLetter& letter);
    //! Checks the exchange's signature of a stored document: the
    //! certificate is asked for this check, and a missing or late answer
    //! leaves the document not checked.
    dealreport::SignatureStatus CheckSignature(const std::string& path);

    std::size_t Waiting() const { return sent_.size(); }

private:
    struct Sent {
        std::int32_t market = 0;
        Deals deals;
    };

    //! Writes the sort file of a report beside the documents.
    static void WriteSortFile(const dealreport::Report& report);

    TProtocol& protocol_;
    KeyState& keys_;
    std::function<ICertificateForm&()> certificates_;
    IDealReportWindows& windows_;
    std::deque<Sent> sent_;
};
