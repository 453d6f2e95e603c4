#pragma once
// The documents as the program starts them: the commands of the server's and
// the local documents, of sending a document, of the printed summaries and
// certificates and of the positions window, and the report description dialog's provider in the
// session context for as long as the feature lives.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/InstalledPart.h"
#include "documents/RepDlg.h"

class IDocumentsEngine;
class QWidget;
class TCommandRegistry;
class TFileSend;

//! What the feature needs of the program around it.
struct TDocumentsHost {
    //! The window the feature's windows and previews belong to.
    QWidget* window = nullptr;
    //! The session's documents.
    IDocumentsEngine* documents = nullptr;
    //! True when a command must wait for the end of the first full update
    //! (the user was told): the command then does nothing.
    std::function<bool()> firstUpdateGuard;
    //! The sector of the main window's current instrument, 0 without one.
    std::function<std::uint32_t()> currentSector;
    //! The firm of the active window, 0 without one.
    std::function<std::uint32_t()> currentFirm;
    //! The firm-and-sector step of a certificate: with both known it asks
    //! nothing, else the picker, whose choice replaces both. True when the
    //! report is abandoned.
    std::function<bool(std::uint32_t& firm, std::uint32_t& sector)> askFirmAndSector;
    //! The document the user chooses to send; empty when none was chosen.
    std::function<std::string()> chooseFileToSend;
    //! A new upload over the session's connection (none: nothing is sent).
    std::function<std::unique_ptr<TFileSend>()> newFileSend;
    //! The bytes queued on the connection.
    std::function<std::size_t()> queuedBytes;
    //! The main window's exception guard for the exception being handled
    //! (called inside its catch block; it rethrows what is not of the
    //! program's `Exception` family).
    std::function<void()> handleException;
};

//! The feature's provider: the context's while it lives; it puts the
//! earlier one back when it goes.
class TDocumentsFeature {
public:
    explicit TDocumentsFeature(TSessionContext& context) : installed_(&TSessionParts::ReportDialogs, &reports_, context) {}

    TReportForms& Reports() { return reports_; }

private:
    TReportForms reports_;
    TInstalledPart<IReportDialogs> installed_;
};

//! Registers the documents' commands and makes the feature's provider the
//! context's; the provider goes with the answer. The document commands need
//! an SSL session: the main window enables them by the session's kind.
std::unique_ptr<TDocumentsFeature> RegisterDocuments(TCommandRegistry& commands, TSessionContext& context,
                                                     const TDocumentsHost& host);
