#pragma once
// The export's parameters form as its model sees it, without widgets: what
// its three edits hold (the database alias, the main and the archive
// schema), their checks and the texts that refuse them, and what a run is
// started with. What the user typed stays for the next export, whether he
// went on or not. A refused OK says why in a box and ends the command, as
// the users know it: they give the command again with the texts they left.
// Plain C++.
#include <functional>
#include <optional>
#include <string>

#include "core/FormValues.h"
#include "dbexport/model/DbAlias.h"

namespace dbexport {

//! What a run is started with.
struct TExportParams {
    TDbAlias alias;
    std::string mainSchema;     //!< checked
    std::string archiveSchema;  //!< checked
};

//! The form's edits by object name.
namespace exportfields {
inline constexpr const char* Alias = "Alias";
inline constexpr const char* MainSchema = "Ts";
inline constexpr const char* ArchiveSchema = "Rodiv";
}  // namespace exportfields

//! The value of a key of a section of the settings file; none when the
//! section lacks the key.
using TSettingsLookup = std::function<std::optional<std::string>(const std::string& section, const char* key)>;

//! The fields as typed: the parameters of a run, or the text that refuses
//! them. The schemas are checked first (main, then archive), then the
//! alias's name, then its section of the settings file.
struct TExportCheck {
    std::optional<TExportParams> params;
    std::string error;
};
TExportCheck CheckExportFields(const TFormValues& typed, const TSettingsLookup& settings,
                               const std::string& dataFolder);

class TExportFormModel final : public IFormHandler {
public:
    explicit TExportFormModel(IFormView& view);

    //! What the form holds before anything is typed: alias ZARQ, schemas
    //! TS and RODIV.
    static TFormValues FirstFields();

    //! Shows the form with what was typed last. The parameters at an OK
    //! whose fields pass; none at Cancel, or when they are refused (the
    //! text shown in a box).
    std::optional<TExportParams> Ask(const TSettingsLookup& settings, const std::string& dataFolder);

    //! No field depends on another: what is typed is read at OK.
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;

    //! What the user typed last (the first fields before the first showing).
    const TFormValues& Typed() const { return typed_; }

private:
    IFormView& view_;
    TFormValues typed_;
};

}  // namespace dbexport
