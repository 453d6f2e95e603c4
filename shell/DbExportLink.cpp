/*
 * Runs the database export from the command N15: the form's model yields the parameters, a session
 * check is built, and one run is made and started. run_ doubles as the busy flag, set from the
 * making of a run until its Done signal, and a second command returns at once meanwhile.
 */
#include "shell/DbExportLink.h"

#include <QTimer>

#include "core/Folders.h"
#include "dbexport/BDForm.h"
#include "dbexport/ExportRun.h"
#include "dbexport/model/ExportForm.h"
#include "shell/IniFile.h"
#include "shell/MainForm.h"

using namespace dbexport;

TDbExportLink::TDbExportLink(TMainForm& main) : main_(main) {
    main_.RegisterCommand("N15", [this] { N15Click(); });
}

// reset() clears run_ before it deletes the run, so Run() already gives nullptr while the run is
// being destroyed.
TDbExportLink::~TDbExportLink() { run_.reset(); }

TBDForm& TDbExportLink::Form() {
    if (!form_) form_ = new TBDForm(&main_);
    return *form_;
}

TExportFormModel& TDbExportLink::Model() {
    if (!model_) model_ = std::make_unique<TExportFormModel>(Form());
    return *model_;
}

void TDbExportLink::N15Click() {
    if (run_) return;
    std::optional<TExportParams> params = Model().Ask(
        [this](const std::string& section, const char* key) -> std::optional<std::string> {
            TIniFile& ini = *main_.IniFile();
            if (!ini.ValueExists(section, key)) return std::nullopt;
            return ini.ReadString(section, key, "");
        },
        DataDir());
    if (!params) return;
    // The run goes on while the session it began in does.
    const SessionFacts began = main_.Engine().facts.Session();
    // The login state and session id are copied by value, so a logout or a new login under another
    // id both make this false.
    auto stillOn = [this, loggedIn = began.loggedIn, id = began.sessionId] {
        const SessionFacts now = main_.Engine().facts.Session();
        return now.loggedIn == loggedIn && now.sessionId == id;
    };
    run_ = std::make_unique<TExportRun>(source_, std::move(*params), std::move(stillOn));
    // The run ends inside its own calls: it goes once they have returned.
    QObject::connect(run_.get(), &TExportRun::Done, &main_, [this] { run_.release()->deleteLater(); });
    // Started last: a Done sent before the connection above existed would leave run_ set and block
    // later exports.
    run_->Start();
}
