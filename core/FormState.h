#pragma once
// What a dialog model shows beyond the controls its fields are bound to,
// without widgets: which control is visible or enabled, captions and
// colours by the controls' object names, the first check that failed, and
// the entries of a box to choose from. The models set it; the Qt forms
// apply it by name; tests read it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

//! The looks of one control of a form.
struct TCtlState {
    bool visible = true;
    bool enabled = true;
    //! Label, button, group and form captions; none leaves the design text.
    std::optional<std::string> caption;
    //! Font and background colours (0x00BBGGRR); none leaves the default.
    std::optional<std::uint32_t> color;
    std::optional<std::uint32_t> background;
    bool bold = false;
    //! Edits: read-only.
    bool readOnly = false;
    //! Hidden, the control keeps its room (the model may show it while the
    //! form is up, and nothing may move then); none leaves the form's own.
    std::optional<bool> keepsRoom;
};

//! The looks of a form's controls by object name; a name never set has the
//! defaults (visible, enabled, design caption).
class TFormState {
public:
    TCtlState& operator[](const std::string& name) { return controls_[name]; }
    const TCtlState& Get(const std::string& name) const;
    bool Visible(const std::string& name) const { return Get(name).visible; }
    bool Enabled(const std::string& name) const { return Get(name).enabled; }
    std::string Caption(const std::string& name) const { return Get(name).caption.value_or(""); }
    void Show(const std::string& name, bool visible) { controls_[name].visible = visible; }
    void Enable(const std::string& name, bool enabled) { controls_[name].enabled = enabled; }
    void SetCaption(const std::string& name, std::string text) { controls_[name].caption = std::move(text); }
    const std::map<std::string, TCtlState>& All() const { return controls_; }

private:
    std::map<std::string, TCtlState> controls_;
};

//! Colours of the dialogs (0x00BBGGRR).
namespace entrycolors {
inline constexpr std::uint32_t Green = 0x008000;
inline constexpr std::uint32_t Red = 0x0000FF;
inline constexpr std::uint32_t Blue = 0xFF0000;
inline constexpr std::uint32_t Olive = 0x008080;
inline constexpr std::uint32_t White = 0xFFFFFF;
//! The system colours a form shows by default: marks, not colours.
inline constexpr std::uint32_t ButtonFace = 0x8000000F;
inline constexpr std::uint32_t WindowText = 0x80000008;
inline constexpr std::uint32_t InfoBackground = 0x80000018;
}  // namespace entrycolors

//! The first check that failed at OK: the text shown (empty caption), the
//! control to focus (none: the focus stays) and whether its text is selected.
struct TCheckFailure {
    std::string text;
    std::string focus;
    bool select = false;
};

//! An entry of a box to choose from (trade accounts, firms): the item's
//! number and the text shown.
struct TAccountEntry {
    std::uint32_t id = 0;
    std::string name;
};

//! Entries in the order of a sorted drop-down list: by name as the
//! system's collation for Russian orders it, the letters' case (Latin and
//! Cyrillic) aside and Ё with Е; equal names keep their order.
void SortAsSortedList(std::vector<TAccountEntry>& entries);
