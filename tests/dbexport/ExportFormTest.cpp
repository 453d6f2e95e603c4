// The export's parameters form as its model sees it: which typed alias and
// schemas start a run and with what, which are refused and with which text
// (the schemas before the alias, the alias before its settings), and what
// the form shows at each showing: the texts typed last, whether the user
// went on or cancelled.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/Str.h"
#include "dbexport/model/ArchiveTables.h"
#include "dbexport/model/ExportForm.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace dbexport;
using Settings = std::map<std::string, std::map<std::string, std::string>>;

// The returned function keeps only a reference to the map, so the map must live as long as the
// lookup is used. A missing section and a missing key both give nullopt, while a key present with
// an empty value gives an empty string.
TSettingsLookup Lookup(const Settings& settings) {
    return [&settings](const std::string& section, const char* key) -> std::optional<std::string> {
        const auto s = settings.find(section);
        if (s == settings.end()) return std::nullopt;
        const auto k = s->second.find(key);
        if (k == s->second.end()) return std::nullopt;
        return k->second;
    };
}

// The texts go in exactly as given, blanks and letter case included, because several cases check
// what becomes of them. None of the pointers may be null, as each is assigned to a std::string.
TFormValues Typed(const char* alias, const char* mainSchema, const char* archiveSchema) {
    TFormValues typed;
    typed.texts[exportfields::Alias] = alias;
    typed.texts[exportfields::MainSchema] = mainSchema;
    typed.texts[exportfields::ArchiveSchema] = archiveSchema;
    return typed;
}

// Where the run writes when the fields pass.
struct Started {
    const char* alias;
    bool postgres;
    const char* folder;
    const char* host;
    int port;
    const char* mainSchema;
    const char* archiveSchema;
};

// A case expects either a started run or a refusal: when `started` is filled, the test does not
// look at `error` or `rule`. Cases are brace-initialised by position, so a member added in the
// middle would shift the values of the existing ones.
struct FieldsCase {
    const char* name;
    int lang;
    const char* alias;
    const char* mainSchema;
    const char* archiveSchema;
    // Held by value, so the reference taken by Lookup stays good while the case runs.
    Settings settings;
    std::optional<Started> started;
    //! The refusal without the rule that follows it on a line of its own;
    //! the rule, in the language, is added by the test for names refused.
    std::string error = {};
    // NoRule is for errors about the settings section (password, driver, port), whose text stands
    // alone.
    enum Rule { NoRule, SchemaRule, AliasRule } rule = NoRule;
};

// The language is a global that each case overwrites. It is put back in TearDown, which runs even
// after a failed ASSERT, so an English case does not change the language for the tests that
// follow.
class ExportFields : public ::testing::TestWithParam<FieldsCase> {
protected:
    void SetUp() override { lang_ = LangRus; }
    void TearDown() override { LangRus = lang_; }

private:
    int lang_ = 1;
};

TEST_P(ExportFields, StartARunOrAreRefusedWithTheirText) {
    const FieldsCase& c = GetParam();
    // Has to come before the check and before the rule functions below, so that the refusal and
    // its rule are both made in the case's language.
    LangRus = c.lang;
    const TExportCheck check =
        CheckExportFields(Typed(c.alias, c.mainSchema, c.archiveSchema), Lookup(c.settings), "/data/");
    if (!c.started) {
        EXPECT_FALSE(check.params);
        // The line break belongs to the rule, so a NoRule case is compared with the bare error
        // text.
        const std::string rule = c.rule == FieldsCase::SchemaRule  ? "\n" + SchemaNameRule()
                                 : c.rule == FieldsCase::AliasRule ? "\n" + AliasNameRule()
                                                                   : "";
        EXPECT_EQ(check.error, c.error + rule);
        return;
    }
    // An ASSERT, because the next line dereferences the optional; the error is printed to show why
    // a run was refused.
    ASSERT_TRUE(check.params) << check.error;
    const TExportParams& p = *check.params;
    EXPECT_EQ(p.alias.name, c.started->alias);
    EXPECT_EQ(p.alias.postgres, c.started->postgres);
    EXPECT_EQ(p.alias.folder, c.started->folder);
    EXPECT_EQ(p.alias.host, c.started->host);
    EXPECT_EQ(p.alias.port, c.started->port);
    EXPECT_EQ(p.mainSchema, c.started->mainSchema);
    EXPECT_EQ(p.archiveSchema, c.started->archiveSchema);
    EXPECT_EQ(check.error, "");
}

// The folder has no closing slash, yet the run is expected to write to "/archive/", so the check
// must add one. The section name is in upper case: the typed " arch " has to be trimmed and
// upper-cased before the lookup can find it.
const Settings kArch{{"DB:ARCH", {{"Folder", "/archive"}}}};
// Values are text, so the port "6432" must come out as the number 6432. There is no Folder key,
// and the case then expects one built from the data folder: /data/Database/PG/.
const Settings kPg{{"DB:PG", {{"Driver", "QPSQL"}, {"Host", "db.local"}, {"Port", "6432"}}}};

// Cases with two bad fields fix the order of the checks: main schema "1A" with archive "A;DROP"
// reports only 1A, and alias "a b" with an empty main schema reports the schema. Refusals quote
// the text untrimmed, so " a.b " leaves two blanks after the colon. Port "54x" is refused whole,
// not read as 54. Case names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFields,
    ::testing::Values(
        FieldsCase{"TheFirstFieldsWriteToSqliteInTheDataFolder", 1, "ZARQ", "TS", "RODIV", {},
                   Started{"ZARQ", false, "/data/Database/ZARQ/", "127.0.0.1", 5432, "TS", "RODIV"}},
        FieldsCase{"NamesAreTrimmedAndUpperCasedAndTheSectionFound", 1, " arch ", "ts", " rodiv ", kArch,
                   Started{"ARCH", false, "/archive/", "127.0.0.1", 5432, "TS", "RODIV"}},
        FieldsCase{"APostgresAlias", 1, "pg", "TS", "RODIV", kPg,
                   Started{"PG", true, "/data/Database/PG/", "db.local", 6432, "TS", "RODIV"}},
        FieldsCase{"AMainSchemaSqliteKeeps", 1, "ZARQ", "main", "RODIV", {}, std::nullopt,
                   "Недопустимое имя схемы: main", FieldsCase::SchemaRule},
        FieldsCase{"TheMainSchemaIsToldBeforeTheArchive", 1, "ZARQ", "1A", "A;DROP", {}, std::nullopt,
                   "Недопустимое имя схемы: 1A", FieldsCase::SchemaRule},
        FieldsCase{"TheArchiveSchemaAsTyped", 1, "ZARQ", "TS", " a.b ", {}, std::nullopt,
                   "Недопустимое имя схемы:  a.b ", FieldsCase::SchemaRule},
        FieldsCase{"AnEmptyArchiveSchemaInEnglish", 0, "ZARQ", "TS", "", {}, std::nullopt,
                   "Invalid schema name: ", FieldsCase::SchemaRule},
        FieldsCase{"SchemasAreToldBeforeTheAlias", 1, "a b", "", "RODIV", {}, std::nullopt,
                   "Недопустимое имя схемы: ", FieldsCase::SchemaRule},
        FieldsCase{"AnAliasThatIsNoBareName", 1, "a/b", "TS", "RODIV", {}, std::nullopt,
                   "Недопустимое имя альяса: a/b", FieldsCase::AliasRule},
        FieldsCase{"AnEmptyAliasInEnglish", 0, "", "TS", "RODIV", {}, std::nullopt, "Invalid alias name: ",
                   FieldsCase::AliasRule},
        FieldsCase{"APasswordInTheSection", 1, "arch", "TS", "RODIV", Settings{{"DB:ARCH", {{"Password", "x"}}}},
                   std::nullopt, "Пароль не хранится в файле настроек (раздел [DB:ARCH]): используйте ~/.pgpass"},
        FieldsCase{"AnUnknownDriver", 0, "arch", "TS", "RODIV", Settings{{"DB:ARCH", {{"Driver", "QMYSQL"}}}},
                   std::nullopt, "Unknown database driver in section [DB:ARCH]: QMYSQL"},
        FieldsCase{"APortThatIsNoNumber", 1, "pg", "TS", "RODIV",
                   Settings{{"DB:PG", {{"Driver", "QPSQL"}, {"Port", "54x"}}}}, std::nullopt,
                   "Неверный порт в разделе [DB:PG]: 54x"}),
    [](const auto& info) { return std::string(info.param.name); });

// The form as the user leaves it at each showing.
class ScriptedForm final : public IFormView {
public:
    // `result` uses the real form's codes: 1 for Ok, 2 for leaving any other way.
    struct Showing {
        int result;
        TFormValues left;
    };
    // Each call adds a copy of the values to `shown`, so its size counts the showings, while
    // `lists` keeps only those of the latest call.
    void Setup(const TFormState&, const TFormLists& l, const TFormValues& v) override {
        shown.push_back(v);
        lists = l;
    }
    // Plays the next scripted showing without calling the handler. The script needs one entry for
    // each showing, since front() on an empty deque is undefined. `left` is set before returning,
    // so that Values() then gives the texts of this showing.
    int Exec(IFormHandler&) override {
        const Showing s = script.front();
        script.pop_front();
        left = s.left;
        return s.result;
    }
    TFormValues Values() const override { return left; }
    void Focus(const std::string&) override {}

    std::deque<Showing> script;
    std::vector<TFormValues> shown;
    TFormLists lists;
    TFormValues left;
};

TEST(ExportFormModel, ShowsWhatWasTypedLastAndStartsOnlyWhatPasses) {
    const int lang = LangRus;
    LangRus = 1;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    ScriptedForm form;
    TExportFormModel model(form);
    // One entry for each Ask below: cancelled, accepted, refused for the schema "main", accepted.
    // The first two leave the same texts, so only the result code decides whether a run starts.
    form.script = {{2, Typed("arch", "ts", "rodiv")},
                   {1, Typed("arch", "ts", "rodiv")},
                   {1, Typed("arch", "main", "rodiv")},
                   {1, Typed("arch", "ts", "rodiv")}};
    const Settings settings = kArch;

    // Cancel: nothing starts and nothing is said, but the texts stay.
    EXPECT_FALSE(model.Ask(Lookup(settings), "/data/"));
    const std::optional<TExportParams> started = model.Ask(Lookup(settings), "/data/");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->alias.folder, "/archive/");
    EXPECT_EQ(started->mainSchema, "TS");
    // A refusal is said in a box and starts nothing.
    EXPECT_FALSE(model.Ask(Lookup(settings), "/data/"));
    // Exactly one box after three showings: neither the cancelled nor the accepted one added any.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Недопустимое имя схемы: main\n" + SchemaNameRule());
    EXPECT_TRUE(model.Ask(Lookup(settings), "/data/"));
    EXPECT_EQ(boxes.shown.size(), 1u);

    // The first showing has the first fields; each next one what was left.
    ASSERT_EQ(form.shown.size(), 4u);
    EXPECT_EQ(form.shown[0].texts, TExportFormModel::FirstFields().texts);
    EXPECT_EQ(form.shown[0].Text(exportfields::Alias), "ZARQ");
    EXPECT_EQ(form.shown[0].Text(exportfields::MainSchema), "TS");
    EXPECT_EQ(form.shown[0].Text(exportfields::ArchiveSchema), "RODIV");
    // These are the texts left by the cancelled showing, still in lower case: the form gets back
    // what was typed, not the trimmed and upper-cased names a run uses.
    EXPECT_EQ(form.shown[1].texts, Typed("arch", "ts", "rodiv").texts);
    // The refused "main" comes back as well, so the user can correct it.
    EXPECT_EQ(form.shown[3].texts, Typed("arch", "main", "rodiv").texts);
    EXPECT_TRUE(form.lists.empty());
    LangRus = lang;
}

}  // namespace
