// Under a window manager (openbox on a virtual X display, which the
// shell.window_manager test starts): a form that is hidden and shown again
// for the boxes of its checks keeps its place, and a box asked for while
// the screen lock holds the user comes in front of the lock.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "ui/Dlg.h"
#include "ui/QtMessageBoxPresenter.h"

namespace {

constexpr int kWait = 10000;

bool UnderAWindowManager() {
    return QGuiApplication::platformName() == "xcb" && !qEnvironmentVariableIsEmpty("ZARQ_WINDOW_MANAGER");
}

#define NEEDS_A_WINDOW_MANAGER()                                                                   \
    if (!UnderAWindowManager())                                                                    \
    GTEST_SKIP() << "needs an X display with a window manager: the shell.window_manager test runs " \
                    "it under Xvfb and openbox"

//! Once the window manager has framed the window, its frame's place.
QPoint FramedAt(QWidget& w) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, kWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, kWait));
    return w.frameGeometry().topLeft();
}

//! The managed windows from the bottom to the top, as the window manager stacks them.
std::vector<WId> Stacking() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    EXPECT_TRUE(xprop.waitForFinished(kWait));
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    std::vector<WId> ids;
    for (const QString& part : line.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

TEST(WindowManager, AFormShownAgainAfterItsLoopKeepsItsPlace) {
    NEEDS_A_WINDOW_MANAGER();
    QWidget main;
    main.resize(800, 600);
    main.show();
    TDlg form(&main, TDlg::Frame::None);
    form.resize(300, 200);
    std::vector<QPoint> places;
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(0, [&] {
            places.push_back(FramedAt(form));
            form.done(TDlg::mrOk);
        });
        form.exec();
    }
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
}

TEST(WindowManager, ABoxOfTheScreenLockComesInFrontOfIt) {
    NEEDS_A_WINDOW_MANAGER();
    QWidget main;
    main.resize(800, 600);
    main.show();
    QtMessageBoxPresenter presenter(&main);
    THeldDlg lock(&main, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    lock.setWindowModality(Qt::ApplicationModal);
    lock.resize(600, 400);
    std::vector<WId> stacking;
    WId boxId = 0;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&lock, kWait));
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(box, kWait));
                boxId = box->winId();
                stacking = Stacking();
                box->button(QMessageBox::Ok)->click();
            }
        });
        presenter.Show("Неверный пароль!", "Ошибка", MB_OK);
        lock.done(TDlg::mrOk);
    });
    lock.exec();
    ASSERT_NE(boxId, 0u);
    std::string seen;
    for (WId id : stacking) seen += " " + std::to_string(id);
    // Nothing the window manager stacks, the lock included, is above the box.
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.back(), boxId) << "stacking from the bottom:" << seen << "; the box " << boxId;
}

}  // namespace
