#pragma once
// The progress of a file being sent to the server: "Отправка файла..." and
// a bar from 0 to 100. The form sends the parts
// itself, a few at a time from the event loop whenever the connection's
// send queue runs low, so that the main window stays live and memory stays
// bounded by the queue, not by the file.
#include <functional>
#include <memory>

#include <QTimer>

#include "ui/Dlg.h"

class QLabel;
class QProgressBar;
class TFileSend;

class TFormFileSendProgress : public TDlg {
    Q_OBJECT
public:
    //! Bytes queued on the connection above which no new part is sent.
    static constexpr std::size_t QueueLimit = 64 * 1024;

    //! Takes an upload that has started; `queued` tells the connection's
    //! queued bytes; `failed` is the main window's exception guard, called
    //! inside the catch block of a failure of the upload (a part that
    //! cannot be read, a file that cannot be signed) once the form has
    //! stopped. The form deletes itself when the upload is over.
    TFormFileSendProgress(QWidget* parent, std::unique_ptr<TFileSend> send, std::function<std::size_t()> queued,
                          std::function<void()> failed);
    ~TFormFileSendProgress() override;

    //! Nothing: the upload is not stopped from the form.
    void reject() override;

    QLabel* Label1;
    QProgressBar* ProgressBar1;

private:
    void Step();
    void Finish();

    std::unique_ptr<TFileSend> send_;
    std::function<std::size_t()> queued_;
    std::function<void()> failed_;
    QTimer timer_;
};

