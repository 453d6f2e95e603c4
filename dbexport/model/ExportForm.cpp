/*
 * Takes the export's form from the typed texts to the parameters of a run. Ask fills the view from
 * typed_, waits until it closes, stores its texts back and passes them to CheckExportFields. That
 * one fills a local and moves it into the result after the last check, so a result holds either
 * complete parameters or an error text.
 */
#include "dbexport/model/ExportForm.h"

#include "core/Common.h"
#include "core/Str.h"
#include "dbexport/model/ArchiveTables.h"

namespace dbexport {

TExportCheck CheckExportFields(const TFormValues& typed, const TSettingsLookup& settings,
                               const std::string& dataFolder) {
    TExportCheck check;
    TExportParams params;
    const std::string typedMain = typed.Text(exportfields::MainSchema);
    const std::string typedArchive = typed.Text(exportfields::ArchiveSchema);
    params.mainSchema = CheckedSchemaName(typedMain);
    params.archiveSchema = CheckedSchemaName(typedArchive);
    // The pairs hold addresses, so nothing is copied. The message quotes the typed text because
    // the checked one is empty by then.
    for (const auto& [checked, text] : {std::pair{&params.mainSchema, &typedMain}, {&params.archiveSchema, &typedArchive}})
        if (checked->empty()) {
            check.error = Lang("Недопустимое имя схемы: ", "Invalid schema name: ") + *text + "\n" + SchemaNameRule();
            return check;
        }
    const std::string typedAlias = typed.Text(exportfields::Alias);
    const std::string alias = CheckedAliasName(typedAlias);
    if (alias.empty()) {
        check.error = Lang("Недопустимое имя альяса: ", "Invalid alias name: ") + typedAlias + "\n" + AliasNameRule();
        return check;
    }
    const std::string section = AliasSection(alias);
    // The lambda adds the section, so ReadAlias deals with keys alone.
    TAliasResult found =
        ReadAlias(alias, [&](const char* key) { return settings(section, key); }, dataFolder);
    if (!found.alias) {
        check.error = std::move(found.error);
        return check;
    }
    params.alias = std::move(*found.alias);
    check.params = std::move(params);
    return check;
}

TExportFormModel::TExportFormModel(IFormView& view) : view_(view), typed_(FirstFields()) {}

TFormValues TExportFormModel::FirstFields() {
    TFormValues first;
    first.texts[exportfields::Alias] = "ZARQ";
    first.texts[exportfields::MainSchema] = "TS";
    first.texts[exportfields::ArchiveSchema] = "RODIV";
    return first;
}

std::optional<TExportParams> TExportFormModel::Ask(const TSettingsLookup& settings, const std::string& dataFolder) {
    view_.Setup(TFormState{}, TFormLists{}, typed_);
    const int result = view_.Exec(*this);
    // Stored before the result is looked at, so that Cancel keeps the texts too.
    typed_ = view_.Values();
    if (result != 1) return std::nullopt;
    TExportCheck check = CheckExportFields(typed_, settings, dataFolder);
    if (!check.params) MsgBox(check.error);
    // After a refusal this is empty, which the caller sees just as it sees Cancel.
    return std::move(check.params);
}

void TExportFormModel::Changed(const std::string&, TFormValues&, TFormState&) {}

}  // namespace dbexport
