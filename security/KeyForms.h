#pragma once
// The key form of the session: opened by the Keys menu, by the login of a
// user without keys and by the user dialog, at most one at a time; the
// certificate letters add their lines to it while it is open.
#include <string>

#include <QPointer>

#include "security/model/GenerateKeysModel.h"

class TGenerateKeys;

class TKeyForms {
public:
    TKeyForms(KeyState& keys, IGenerateKeysHost& host) : keys_(keys), host_(host) {}
    ~TKeyForms();
    TKeyForms(const TKeyForms&) = delete;
    TKeyForms& operator=(const TKeyForms&) = delete;

    //! Runs the key form modally for the nick (empty: typed in the form).
    void Open(const std::string& nick);
    //! Closes the form when it is open.
    void Close();
    //! A protocol line for the open form; false when none is open.
    bool AddLine(const std::string& line);
    bool IsOpen() const { return !form_.isNull(); }

private:
    KeyState& keys_;
    IGenerateKeysHost& host_;
    QPointer<TGenerateKeys> form_;
};
