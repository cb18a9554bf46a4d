#pragma once
// The desk's shared look: state colours of the board and the detail window,
// drawn platform badges, and the style of the large touch buttons.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <string>

namespace od::look {

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string S(const QString& s) {
    return s.toStdString();
}

// States 0..4; other states keep the default colours (HasStateColour false).
bool HasStateColour(int state);
QColor StateBackground(int state);
QColor StateText(int state);
// The cells of an order whose kitchen tickets could not be printed.
// An order the platform cancelled: its state cell and the rest of its row.
inline QColor PlatformCancelledBackground() {
    return QColor(0x4A, 0x14, 0x8C);
}
inline QColor PlatformCancelledRow() {
    return QColor(0xFD, 0xE2, 0xE2);
}
inline QColor PrintFailedBackground() {
    return QColor(0x9B, 0x1C, 0x1C);
}

// A rounded badge in the platform's colour with its initials; grey with the number for
// platforms the desk does not know. Closed restaurants are shown dimmed.
QPixmap PlatformBadge(int platformType, int size, bool dimmed = false);

inline constexpr const char* kTeal = "#1f8a8a";
inline constexpr const char* kHeader = "#3D596D";

// The smallest screen the desk serves, 1366 x 768, less a taskbar (40 px) and a window's title bar
// and frame (32 px high, 16 px wide): no window of the desk is larger, so none loses its bottom
// buttons below the screen's edge.
inline constexpr int kMaxWindowWidth = 1366 - 16;
inline constexpr int kMaxWindowHeight = 768 - 40 - 32;
inline QSize FitSmallestScreen(QSize wanted) {
    return wanted.boundedTo(QSize(kMaxWindowWidth, kMaxWindowHeight));
}

// Style sheet of a large button in the given colour.
QString BigButtonStyle(const QString& background, const QString& text = "white", int pixelSize = 17);

}  // namespace od::look
