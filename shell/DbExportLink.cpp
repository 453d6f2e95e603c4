#include "shell/DbExportLink.h"

#include <QTimer>

#include "core/Common.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "dbexport/BDForm.h"
#include "dbexport/ExportRun.h"
#include "shell/MainForm.h"

using namespace dbexport;

TDbExportLink::TDbExportLink(TMainForm& main) : main_(main) {
    main_.RegisterCommand("N15", [this] { N15Click(); });
}

TDbExportLink::~TDbExportLink() { run_.reset(); }

TBDForm& TDbExportLink::Form() {
    if (!form_) form_ = new TBDForm(&main_);
    return *form_;
}

void TDbExportLink::N15Click() {
    if (run_) return;
    TBDForm& form = Form();
    if (form.exec() == TDlg::mrCancel) return;
    TExportParams params;
    const std::string typedMain = form.Ts->text().toStdString(), typedArchive = form.Rodiv->text().toStdString();
    params.mainSchema = CheckedSchemaName(typedMain);
    params.archiveSchema = CheckedSchemaName(typedArchive);
    for (const auto& [checked, typed] : {std::pair{&params.mainSchema, &typedMain}, {&params.archiveSchema, &typedArchive}})
        if (checked->empty()) {
            MsgBox(Lang("Недопустимое имя схемы: ", "Invalid schema name: ") + *typed + "\n" + SchemaNameRule());
            return;
        }
    const std::string typedAlias = form.Alias->text().toStdString();
    const std::string alias = CheckedAliasName(typedAlias);
    if (alias.empty()) {
        MsgBox(Lang("Недопустимое имя альяса: ", "Invalid alias name: ") + typedAlias + "\n" + AliasNameRule());
        return;
    }
    TIniFile& ini = *main_.IniFile();
    const std::string section = AliasSection(alias);
    TAliasResult found = ReadAlias(
        alias,
        [&](const char* key) -> std::optional<std::string> {
            if (!ini.ValueExists(section, key)) return std::nullopt;
            return ini.ReadString(section, key, "");
        },
        DataDir());
    if (!found.alias) {
        MsgBox(found.error);
        return;
    }
    params.alias = std::move(*found.alias);
    // The run goes on while the session it began in does.
    const SessionFacts began = main_.Engine().Session();
    auto stillOn = [this, loggedIn = began.loggedIn, id = began.sessionId] {
        const SessionFacts now = main_.Engine().Session();
        return now.loggedIn == loggedIn && now.sessionId == id;
    };
    run_ = std::make_unique<TExportRun>(source_, std::move(params), std::move(stillOn));
    // The run ends inside its own calls: it goes once they have returned.
    QObject::connect(run_.get(), &TExportRun::Done, &main_, [this] { run_.release()->deleteLater(); });
    run_->Start();
}
