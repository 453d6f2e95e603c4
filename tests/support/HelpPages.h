#pragma once
// Takes the pages the program asks the desktop to open (the help), in place
// of the browser, for as long as it lives.
#include <vector>

#include <QObject>
#include <QUrl>

class HelpPages final : public QObject {
    Q_OBJECT
public:
    HelpPages();
    ~HelpPages() override;
    std::vector<QUrl> opened;
public Q_SLOTS:
    void Open(const QUrl& url);
};
