// Tests that need a window manager (openbox on a virtual X display, which
// the window_manager checks start through tests/shell/with-openbox): they
// skip anywhere else.
#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace testenv {

constexpr int kWindowManagerWait = 10000;

inline bool UnderAWindowManager() {
    return QGuiApplication::platformName() == "xcb" && !qEnvironmentVariableIsEmpty("ZARQ_WINDOW_MANAGER");
}

//! Once the window manager has framed the window and the place it gives
//! has reached the window (it may move a new window after mapping it), its
//! frame's place.
inline QPoint FramedAt(QWidget& w) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, kWindowManagerWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, kWindowManagerWait));
    QRect last = w.frameGeometry();
    int same = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect now = w.frameGeometry();
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        },
        kWindowManagerWait));
    return w.frameGeometry().topLeft();
}

//! The managed windows from the bottom to the top, as the window manager stacks them.
inline std::vector<WId> Stacking() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    EXPECT_TRUE(xprop.waitForFinished(kWindowManagerWait));
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    std::vector<WId> ids;
    for (const QString& part : line.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

}  // namespace testenv

#define NEEDS_A_WINDOW_MANAGER()                                                       \
    if (!testenv::UnderAWindowManager())                                               \
    GTEST_SKIP() << "needs an X display with a window manager: the window_manager "    \
                    "checks run it under Xvfb and openbox"
