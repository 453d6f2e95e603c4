#pragma once
// The database export as the program starts it: the connection menu's
// "Экспорт в БД" (N15) asks for the alias and the schemas through the form's
// model, which checks them and finds the alias in the settings file, and
// starts one export run over the session's items. A click while a run goes
// on does nothing; the run stops after its chunk when the session ends, and
// with the program.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dbexport/model/ExportSource.h"

class QWidget;
class TBDForm;
class TCommandRegistry;
namespace dbexport {
class TExportFormModel;
class TExportRun;
}  // namespace dbexport

//! What the export needs of the program around it.
struct TExportHost {
    //! The window the form belongs to (and the run's end is told in).
    QWidget* window = nullptr;
    //! A value of the settings file; none when the file has no such key.
    std::function<std::optional<std::string>(const std::string& section, const char* key)> setting;
    //! A test that stays true for as long as the session in force when it
    //! was made goes on.
    std::function<std::function<bool()>()> sessionWatch;
};

class TExportFeature {
public:
    explicit TExportFeature(TExportHost host);
    ~TExportFeature();
    TExportFeature(const TExportFeature&) = delete;
    TExportFeature& operator=(const TExportFeature&) = delete;

    //! The parameters form and its model, made on first use and kept for the
    //! program's run (what was typed stays for the next export).
    TBDForm& Form();
    dbexport::TExportFormModel& Model();
    //! The run going on, nullptr when none.
    dbexport::TExportRun* Run() const { return run_.get(); }

    //! The command: the form, then a run.
    void N15Click();

private:
    TExportHost host_;
    TBDForm* form_ = nullptr;  // the window's child
    std::unique_ptr<dbexport::TExportFormModel> model_;
    dbexport::TSessionSource source_;
    std::unique_ptr<dbexport::TExportRun> run_;
};

//! Registers "Экспорт в БД"; the command runs for as long as the answer lives.
std::unique_ptr<TExportFeature> RegisterDbExport(TCommandRegistry& commands, TExportHost host);
