/*
 * Turns one settings section into the data of a connection, or into a text that refuses it.
 * ReadAlias asks the caller's get for one key at a time, so nothing here opens the settings file,
 * and it returns at the first thing it refuses. The result's alias is set only at the very end,
 * from a finished local.
 */
#include "dbexport/model/DbAlias.h"

#include <charconv>

#include "core/Str.h"

namespace dbexport {

std::string AliasSection(const std::string& alias) { return "DB:" + alias; }

TAliasResult ReadAlias(const std::string& name, const std::function<std::optional<std::string>(const char*)>& get,
                       const std::string& dataFolder) {
    TAliasResult result;
    const std::string section = AliasSection(name);
    // The key's presence alone refuses the section, even with no value after it, and before any
    // other key is read.
    if (get("Password") || get("PWD")) {
        result.error = LangRus == 1 ? "Пароль не хранится в файле настроек (раздел [" + section +
                                     "]): используйте ~/.pgpass"
                               : "No password may be kept in the settings file (section [" + section +
                                     "]): use ~/.pgpass";
        return result;
    }
    TDbAlias alias;
    alias.name = name;
    const std::string driver = get("Driver").value_or("QSQLITE");
    if (driver == "QPSQL") {
        alias.postgres = true;
    } else if (driver != "QSQLITE") {
        result.error = Lang("Неизвестный драйвер БД в разделе [", "Unknown database driver in section [") +
                       section + "]: " + driver;
        return result;
    }
    alias.folder = get("Folder").value_or(dataFolder + "Database/" + name + "/");
    // An empty Folder stays empty, because adding the slash would turn it into the root directory.
    if (!alias.folder.empty() && alias.folder.back() != '/') alias.folder += '/';
    if (auto host = get("Host")) alias.host = *host;
    if (auto port = get("Port")) {
        const char* end = port->data() + port->size();
        if (std::from_chars(port->data(), end, alias.port).ptr != end || alias.port <= 0 || alias.port > 65535) {
            result.error = Lang("Неверный порт в разделе [", "Wrong port in section [") + section +
                           "]: " + *port;
            return result;
        }
    }
    // Only A to Z are lowered, so the default does not depend on the locale: ZARQ gives zarq.
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    alias.database = get("Database").value_or(lower);
    alias.user = get("User").value_or("");
    alias.options = get("Options").value_or("");
    result.alias = std::move(alias);
    return result;
}

}  // namespace dbexport
