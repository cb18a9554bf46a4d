/*
 * Supplies the desk's shared drawing helpers: background and text colours for order states 0 to 4,
 * rounded platform badges painted into a transparent pixmap, and a style sheet for large touch
 * buttons.
 */
#include "ui/DeskLook.h"

#include <QFont>
#include <QPainter>

namespace od::look {

// Matches the cases of StateBackground, which returns an invalid QColor outside this range.
bool HasStateColour(int state) {
    return state >= 0 && state <= 4;
}

QColor StateBackground(int state) {
    switch (state) {
        case 0:
            return QColor(0xFF, 0xFF, 0x00);
        case 1:
            return QColor(0xFF, 0x80, 0x00);
        case 2:
            return QColor(0x80, 0x00, 0xFF);
        case 3:
            return QColor(0x40, 0x80, 0x80);
        case 4:
            return QColor(0xFF, 0x00, 0x00);
        default:
            return {};
    }
}

QColor StateText(int state) {
    // Text is white for every state but 0, including states with no background colour.
    return state == 0 ? QColor(Qt::black) : QColor(Qt::white);
}

// Platform types 0, 4 and 5 get their own colour and initials; any other type stays grey and shows
// its number.
QPixmap PlatformBadge(int platformType, int size, bool dimmed) {
    QColor colour(0x80, 0x80, 0x80);
    QString initials = QString::number(platformType);
    switch (platformType) {
        case 0:
            colour = QColor(0xEA, 0x00, 0x4B);
            initials = "YS";
            break;
        case 4:
            colour = QColor(0x5D, 0x3E, 0xBC);
            initials = "G";
            break;
        case 5:
            colour = QColor(0xF2, 0x7A, 0x1A);
            initials = "TY";
            break;
        default:
            break;
    }
    // Dimming keeps the hue, cuts saturation to a quarter and fixes the value at 150, so every
    // dimmed badge has the same brightness.
    if (dimmed) colour = QColor::fromHsv(colour.hue(), colour.saturation() / 4, 150);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Corners are rounded by a quarter of the size, on a square inset by 1 px.
    const qreal r = size / 4.0;
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), r, r);
    QFont f;
    f.setBold(true);
    // Two or more characters use 2/5 of the size, one character half: size 40 gives 16 px or 20
    // px.
    f.setPixelSize(initials.size() > 1 ? size * 2 / 5 : size / 2);
    p.setFont(f);
    // Only type 4 draws its initials in a colour other than white.
    p.setPen(platformType == 4 ? QColor(0xFF, 0xD3, 0x00) : QColor(Qt::white));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, initials);
    return pm;
}

// %1 appears twice, as the normal and the pressed background. The first arg fills %1 and %2, the
// second fills %3, so a pressed button keeps its background and gains a white border.
QString BigButtonStyle(const QString& background, const QString& text, int pixelSize) {
    return QString(
               "QPushButton, QToolButton { background: %1; color: %2; border: none; border-radius: 6px;"
               " font-weight: bold; font-size: %3px; padding: 6px; }"
               " QPushButton:pressed, QToolButton:pressed { background: %1; border: 3px solid white; }"
               " QPushButton:disabled { background: #9aa5ab; color: #e8e8e8; }")
        .arg(background, text)
        .arg(pixelSize);
}

}  // namespace od::look
