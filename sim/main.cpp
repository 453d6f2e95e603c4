// sim: the trading-server simulator on the command line.
//   sim --port N --scenario FILE [--transcript FILE] [--host ADDR] [--catalogue FILE]
// Commands come one a line on stdin ("help" lists them); the program runs
// until "quit", SIGINT or SIGTERM, also when stdin is closed.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "sim/core/Control.h"
#include "sim/core/Scenario.h"
#include "sim/core/Simulator.h"

namespace {

int Usage() {
    std::cerr << "usage: sim [--host ADDR] [--port N] --scenario FILE [--transcript FILE] [--catalogue FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", scenario, transcript, catalogueFile;
    int port = 1530;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "--port") port = std::stoi(value());
            else if (a == "--host") host = value();
            else if (a == "--scenario") scenario = value();
            else if (a == "--transcript") transcript = value();
            else if (a == "--catalogue") catalogueFile = value();
            else if (a == "--help" || a == "-h") return Usage();
            else throw std::runtime_error("unknown option " + a);
        } catch (const std::exception& e) {
            std::cerr << "sim: " << e.what() << "\n";
            return Usage();
        }
    }
    if (port < 0 || port > 65535) return Usage();

    // Signals are taken by the main thread alone, through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<sim::Catalogue> ownCatalogue;
    std::ofstream transcriptFile;
    std::mutex outMutex;
    std::unique_ptr<sim::Simulator> simulator;
    try {
        if (!catalogueFile.empty()) {
            std::ifstream in(catalogueFile, std::ios::binary);
            if (!in) throw std::runtime_error("cannot open " + catalogueFile);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ownCatalogue = std::make_unique<sim::Catalogue>(sim::Catalogue::FromJson(text));
        }
        sim::ServerConfig config;
        if (!transcript.empty()) {
            transcriptFile.open(transcript, std::ios::out | std::ios::trunc);
            if (!transcriptFile) throw std::runtime_error("cannot write " + transcript);
            config.transcriptSink = [&](const std::string& line) {
                transcriptFile << line << '\n';
                transcriptFile.flush();
            };
        }
        config.transcriptLimit = 10000;
        simulator = std::make_unique<sim::Simulator>(config, ownCatalogue ? *ownCatalogue : sim::Catalogue::Builtin());
        if (!scenario.empty()) sim::LoadScenario(simulator->server(), sim::ReadJsonFile(scenario));
        const std::uint16_t bound = simulator->Start(static_cast<std::uint16_t>(port), host);
        std::cout << "sim: listening on " << host << ":" << bound << " with " << simulator->server().store().ObjectCount()
                  << " objects; type help for commands" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "sim: " << e.what() << "\n";
        return 1;
    }

    std::thread console([&] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit" || line == "exit") {
                kill(getpid(), SIGTERM);
                return;
            }
            const std::string out = simulator->Call([&](sim::Server& s) { return sim::RunCommand(s, line); });
            std::lock_guard<std::mutex> lock(outMutex);
            std::cout << out << std::flush;
        }
    });
    console.detach();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator->Stop();
    std::cout << "sim: stopped" << std::endl;
    // The console thread may still sit in a read of stdin; end without
    // waiting for it.
    std::fflush(nullptr);
    std::_Exit(0);
}
