/*
 * Registers itself as the desktop's handler for file URLs and collects those it is given.
 */
#include "tests/support/HelpPages.h"

#include <QDesktopServices>

HelpPages::HelpPages() { QDesktopServices::setUrlHandler("file", this, "Open"); }

HelpPages::~HelpPages() { QDesktopServices::unsetUrlHandler("file"); }

void HelpPages::Open(const QUrl& url) { opened.push_back(url); }
