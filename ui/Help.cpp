#include "ui/Help.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

QUrl HelpUrl(int context) {
    const QString app = QCoreApplication::applicationDirPath();
    QString page = app + "/help/index.html";
    if (!QFileInfo(page).isFile()) page = app + "/../share/zarq-terminal/help/index.html";
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    if (context != 0) url.setFragment(QString("context-%1").arg(context));
    return url;
}

void ShowHelp(int context) { QDesktopServices::openUrl(HelpUrl(context)); }

void HelpButton(QAbstractButton& button, int context) {
    QObject::connect(&button, &QAbstractButton::clicked, &button, [context] { ShowHelp(context); });
}
