#pragma once
// The engine as the main window uses it, one interface per concern: the
// connection, the session's facts, what the window asks of the session, the
// documents and the password changes. The engine of the program implements
// them all; tests fake each. A unit that needs one of them includes its
// header and takes that interface alone. Plain C++: no Qt.
class IConnectionEngine;
class IDocumentsEngine;
class IPasswordEngine;
class ISessionActions;
class ISessionFacts;

struct ShellEngine {
    IConnectionEngine& connection;
    ISessionFacts& facts;
    ISessionActions& actions;
    IDocumentsEngine& documents;
    IPasswordEngine& passwords;
};
