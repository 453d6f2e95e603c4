#pragma once
// Keys for SSL sessions with the simulator, made as `make run` makes them
// (scripts/demo-keys, the openssl command line): the CA, the trading
// server's key and certificate and each user's certificate in the
// simulator's key folder; each user's key file, protected by the user's
// password, and the CA certificate (ca/ca.cert) in the users' key folder.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace testenv {

//! (nick, password) of each user; true when every file was made.
inline bool MakeDemoKeys(const std::vector<std::pair<std::string, std::string>>& users, const std::string& serverFolder,
                         const std::string& keyFolder) {
    std::string json = "{\"objects\": [";
    for (std::size_t i = 0; i < users.size(); ++i)
        json += std::string(i ? "," : "") + "{\"password\": \"" + users[i].second + "\", \"fields\": {\"NickName\": \"" +
                users[i].first + "\"}}";
    json += "]}";
    const std::string scenario = serverFolder + "users.json";
    if (!WriteFileAtomically(scenario, json)) return false;
    const std::string command = "\"" + DataPath() + "../scripts/demo-keys\" \"" + scenario + "\" \"" + serverFolder +
                                "\" \"" + keyFolder + "\" >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    std::remove(scenario.c_str());
    return made;
}

}  // namespace testenv
