// What the desktop program's shell costs on the UI thread per tick or per
// event: a system-log line (its file line and its counter in the settings
// file), one idle serve of the trade library's queues, the one-second walk
// over the instruments and one step of the message strip.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "shell/Settings.h"
#include "shell/SysLog.h"
#include "tests/support/TestEnv.h"

namespace {

// A settings file as a terminal that many users share carries it: each user
// with the own section, desktop placements, sheets and favourites.
void FillSettings(TSettings& settings, int users) {
    TIniFile::Batch batch(settings.IniFile());
    for (int u = 0; u < users; ++u) {
        const std::string nick = "user" + std::to_string(u);
        for (int k = 0; k < 40; ++k) settings.IniFile().WriteInteger(nick, "Key" + std::to_string(k), k);
        for (int w = 1; w <= 35; ++w) {
            settings.IniFile().WriteString(nick + "_Desktop", std::to_string(w), std::string(88, 'A'));
            settings.IniFile().WriteInteger(nick + "_Desktop_View", std::to_string(w), 1);
        }
        for (int i = 0; i < 200; ++i) settings.IniFile().WriteInteger(nick + "_FavouriteSelect", std::to_string(2000 + i), 1);
    }
}

void BM_SystemLogLine(benchmark::State& state) {
    testenv::DataHome home;
    auto settings = std::make_unique<TSettings>();
    FillSettings(*settings, int(state.range(0)));
    auto log = std::make_unique<TSysLog>(*settings);
    for (auto _ : state) log->AddLine("Connection request to 127.0.0.1 1530");
    state.counters["ini_sections"] = double(settings->IniFile().ReadSections().size());
    log.reset();
    settings.reset();
}
BENCHMARK(BM_SystemLogLine)->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
