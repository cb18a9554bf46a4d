#pragma once
// A 1366 x 768 screen as staff have it, for the README's pictures: the maximised desk behind,
// a window on top of it with its title bar, the taskbar below. Shows at a glance that the
// window fits with all its buttons.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "ui/DeskLook.h"

namespace od::testing {

inline QImage OnSmallestScreen(QWidget* behind, QWidget* window) {
    constexpr int kTitle = 32;
    constexpr int kTaskbar = 40;
    QImage screen(1366, 768, QImage::Format_RGB32);
    screen.fill(QColor("#263238"));
    QPainter p(&screen);
    auto titleBar = [&p](const QRect& r, const QString& title) {
        p.fillRect(r, QColor("#eceff1"));
        p.setPen(QColor("#263238"));
        QFont f = p.font();
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(r.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        p.drawText(r.adjusted(10, 0, -14, 0), Qt::AlignVCenter | Qt::AlignRight,
                   QString::fromUtf8("—   ☐   ✕"));
    };
    if (behind) {
        behind->resize(1366, 768 - kTaskbar - kTitle);
        titleBar(QRect(0, 0, 1366, kTitle), behind->windowTitle());
        p.drawPixmap(0, kTitle, behind->grab());
    }
    if (window) {
        const QPixmap body = window->grab();
        const int x = (1366 - body.width()) / 2;
        const int y = std::max(0, (768 - kTaskbar - body.height() - kTitle) / 2);
        titleBar(QRect(x, y, body.width(), kTitle), window->windowTitle());
        p.drawPixmap(x, y + kTitle, body);
        p.setPen(QColor("#546e7a"));
        p.drawRect(QRect(x - 1, y - 1, body.width() + 1, body.height() + kTitle + 1));
    }
    p.fillRect(QRect(0, 768 - kTaskbar, 1366, kTaskbar), QColor("#1c262b"));
    return screen;
}

}  // namespace od::testing
