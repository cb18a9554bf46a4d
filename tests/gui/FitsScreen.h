#pragma once
// The desk on its smallest screen, 1366 x 768: a window's size, its smallest size and every
// button it shows lie within the room the screen leaves it (ui/DeskLook.h).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "ui/DeskLook.h"

namespace od::testing {

// `sized`: the window's own size counts too (not for the maximised main window).
inline void ExpectFitsSmallestScreen(QWidget& w, bool sized = true) {
    const QSize room(look::kMaxWindowWidth, look::kMaxWindowHeight);
    if (sized) {
        EXPECT_LE(w.width(), room.width());
        EXPECT_LE(w.height(), room.height());
    } else {
        w.resize(room);
    }
    w.show();
    // Layouts settle in posted events (a window that sizes its buttons on a resize asks again).
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize smallest = w.minimumSizeHint().expandedTo(w.minimumSize());
    EXPECT_LE(smallest.width(), room.width());
    EXPECT_LE(smallest.height(), room.height());
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(&w) || b->window() != &w) continue;
        const QRect at(b->mapTo(&w, QPoint(0, 0)), b->size());
        EXPECT_TRUE(w.rect().contains(at))
            << b->objectName().toStdString() << " " << b->text().toStdString() << " lies outside the window";
    }
}

}  // namespace od::testing
