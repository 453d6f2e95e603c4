#pragma once
// The database export in the program: the connection menu's "Экспорт в БД"
// (N15) asks for the alias and the schemas through the form's model, which
// checks them and finds the alias in the settings file, and starts one
// export run over the session's items. A
// click while a run goes on does nothing; the run stops after its chunk
// when the session ends, and with the program.
#include <memory>

#include "dbexport/model/ExportSource.h"

class TMainForm;
class TBDForm;
namespace dbexport {
class TExportFormModel;
class TExportRun;
}  // namespace dbexport

class TDbExportLink {
public:
    //! Registers the command with the window.
    explicit TDbExportLink(TMainForm& main);
    ~TDbExportLink();
    TDbExportLink(const TDbExportLink&) = delete;
    TDbExportLink& operator=(const TDbExportLink&) = delete;

    //! The parameters form and its model, made on first use and kept for the
    //! program's run (what was typed stays for the next export).
    TBDForm& Form();
    dbexport::TExportFormModel& Model();
    //! The run going on, nullptr when none.
    dbexport::TExportRun* Run() const { return run_.get(); }

    //! The command: the form, then a run.
    void N15Click();

private:
    TMainForm& main_;
    TBDForm* form_ = nullptr;  // the main window's child
    std::unique_ptr<dbexport::TExportFormModel> model_;
    dbexport::TSessionSource source_;
    std::unique_ptr<dbexport::TExportRun> run_;
};
