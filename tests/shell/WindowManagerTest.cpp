// Under a window manager (openbox on a virtual X display, which the
// shell.window_manager test starts): a form that is hidden and shown again
// for the boxes of its checks keeps its place, and a box asked for while
// the screen lock holds the user comes in front of the lock.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Common.h"
#include "tests/support/WindowManager.h"
#include "ui/Dlg.h"
#include "ui/QtMessageBoxPresenter.h"

namespace {

using testenv::FramedAt;
using testenv::Stacking;
constexpr int kWait = testenv::kWindowManagerWait;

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
