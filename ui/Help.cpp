/*
 * Locates the help page on disk, hands its URL to the opener, and shows the path in a box when
 * that fails. ShowHelp asks Opener() at each call, so an opener set later counts from the next
 * click.
 */
#include "ui/Help.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

#include "core/Common.h"
#include "core/Str.h"

namespace {

// Built on first use, so it exists whenever SetHelpOpener is first called.
HelpOpener& Opener() {
    static HelpOpener opener;
    return opener;
}

}  // namespace

QUrl HelpUrl(int context) {
    const QString app = QCoreApplication::applicationDirPath();
    QString page = app + "/help/index.html";
    // The page beside the program wins; the share directory is the fallback and is not tested
    // itself.
    if (!QFileInfo(page).isFile()) page = app + "/../share/zarq-terminal/help/index.html";
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    // Context 12 gives the fragment "context-12"; 0 leaves the URL without one.
    if (context != 0) url.setFragment(QString("context-%1").arg(context));
    return url;
}

bool ShowHelp(int context) {
    const QUrl url = HelpUrl(context);
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (opened) return true;
    // Without a browser the desktop only writes to the error stream, which
    // the user never sees.
    MsgBox(std::string(Lang("Не удалось открыть справку: на этом компьютере не найдена программа для "
                            "просмотра веб-страниц.\nОткройте в браузере файл:\n",
                            "The help could not be opened: no program to show web pages was found on "
                            "this computer.\nOpen this file in a browser:\n")) +
               url.toLocalFile().toStdString(),
           Str(80), MB_OK | MB_ICONWARNING);
    return false;
}

void HelpButton(QAbstractButton& button, int context) {
    QObject::connect(&button, &QAbstractButton::clicked, &button, [context] { ShowHelp(context); });
}

void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }
