#pragma once
// A database alias: a section "[DB:<ALIAS>]" of the settings file naming
// the database the export writes to. Without a section, or without its
// Driver key, the alias is SQLite: each schema a database file
// <Folder>/<SCHEMA>.db (Folder by default <data folder>/Database/<ALIAS>/).
// With Driver=QPSQL it is a PostgreSQL database (Host, Port, Database,
// User, Options for libpq), its schemas real ones. The file never holds a
// password: libpq finds one in ~/.pgpass (or PGPASSFILE), or the server
// takes peer or certificate login.
#include <functional>
#include <optional>
#include <string>

namespace dbexport {

struct TDbAlias {
    std::string name;  //!< checked, upper-case
    bool postgres = false;
    std::string folder;  //!< SQLite: where the schemas' files are, ending in "/"
    std::string host = "127.0.0.1";
    int port = 5432;
    std::string database;  //!< by default the alias's name in lower case
    std::string user;
    std::string options;  //!< libpq's connection options, "k=v;k=v"
};

//! The settings section of an alias.
std::string AliasSection(const std::string& alias);

//! The alias of that checked name from its section, whose keys get answers
//! (nothing for a key the section lacks). An error text instead when the
//! driver is unknown, the port is not a number, or the section holds a
//! password.
struct TAliasResult {
    std::optional<TDbAlias> alias;
    std::string error;
};
TAliasResult ReadAlias(const std::string& name, const std::function<std::optional<std::string>(const char*)>& get,
                       const std::string& dataFolder);

}  // namespace dbexport
