#pragma once
// TFGCertificate: the small "Проверка.." form that holds the user while the
// server answers a certificate request. It sends the request, waits
// modally (letters keep arriving meanwhile) and ends when the answer closes
// it or after the sixth tick of its one-second timer.
#include <QPointer>

#include "net/SignWrappers.h"
#include "ui/Dlg.h"

class QLabel;
class QTimer;
class TProtocol;
struct KeyState;

class TFGCertificate final : public TDlg, public ICertificateForm {
    Q_OBJECT
public:
    TFGCertificate(TProtocol& protocol, KeyState& keys, QWidget* parent = nullptr);

    //! Sends the request and waits; the answered certificate's file, or
    //! empty when no answer to this request came in time.
    std::string Request(const std::string& nick, const std::string& signTime) override;
    //! The answer came: the wait ends.
    void CloseIfShown();

    QLabel* Label1;
    QTimer* TimerTimeout;

private:
    TProtocol& protocol_;
    KeyState& keys_;
    int ticks_ = 0;
};
