#pragma once
// The session's documents as the main window and the documents' commands
// ask for them. The engine of the program implements it; tests fake it.
// Plain C++: no Qt.
#include <cstdint>

struct TDealReportRequest;

//! The documents of the session: the server's files, the ones received on
//! this computer, the trade library's document lists and the signed reports
//! of deals.
class IDocumentsEngine {
public:
    virtual ~IDocumentsEngine() = default;

    //! Shows the server's documents for downloading.
    virtual void ShowServerFiles() = 0;
    //! Shows the documents received on this computer, today's first.
    virtual void ShowLocalDocuments() = 0;
    //! The trade library asks for the firm's documents of a date: they are
    //! listed and fetched one by one (only for a user who feeds the library).
    virtual void RequestDocList(int32_t packedDate) = 0;
    //! That fetch is under way.
    virtual bool IsDocListPending() const = 0;
    //! Asks for the signed report of deals of a deals window.
    virtual void SendDealReport(const TDealReportRequest& request) = 0;
};
