// The database export as the program starts it: "Экспорт в БД" is
// registered, no run goes on before the first click, and the form belongs to
// the host's window and is kept from one click to the next.
#include <QWidget>
#include <gtest/gtest.h>

#include "core/CommandRegistry.h"
#include "dbexport/BDForm.h"
#include "dbexport/ExportFeature.h"

namespace {

TEST(ExportFeature, RegistersItsCommandAndKeepsOneFormInTheHostsWindow) {
    QWidget window;
    TCommandRegistry commands;
    TExportHost host;
    host.window = &window;
    host.setting = [](const std::string&, const char*) { return std::optional<std::string>(); };
    host.sessionWatch = [] { return std::function<bool()>([] { return true; }); };
    const auto feature = RegisterDbExport(commands, host);
    EXPECT_TRUE(commands.Has("N15"));
    EXPECT_EQ(feature->Run(), nullptr);
    TBDForm& form = feature->Form();
    EXPECT_EQ(form.parentWidget(), &window);
    EXPECT_EQ(&feature->Form(), &form);
}

}  // namespace
