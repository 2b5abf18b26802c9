// Skins as Qt style sheets, and the closing hue sweep.
#include "ui/Skins.h"

#include "core/Settings.h"
#include "ui/PanelSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

namespace {

// Reads skin files by name, sets them on windows as style sheets, and turns their colours for a
// closing animation. SkinStyleSheet answers an empty string for a skin it cannot read, and both
// ApplySkin and SkinCloseSweep then leave the window untouched. The sweep feeds one base sheet
// through RotateSkinHue at each step and ends by putting back the sheet the window had.
QString skinPath(const QString& name) {
    return QDir(settings().folders.dirSkins).filePath(name);
}

} // namespace

QString SkinStyleSheet(const QString& name) {
    if (name.isEmpty() || settings().folders.dirSkins.isEmpty()) {
        return {};
    }
    QFile file(skinPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool ApplySkin(QWidget* form, const QString& name) {
    if (form == nullptr) {
        return false;
    }
    const QString skin = name.isEmpty() ? settings().skinInUse : name;
    const QString sheet = SkinStyleSheet(skin);
    if (sheet.isEmpty()) {
        return false;
    }
    form->setStyleSheet(sheet);
    // Records the resolved name, so an empty argument is stored as the skin in use.
    form->setProperty("qoSkin", skin);
    return true;
}

QString RotateSkinHue(const QString& styleSheet, int degrees) {
    // The word boundary keeps the pattern from taking the first six digits of a longer hex number.
    static const QRegularExpression colour(QStringLiteral("#([0-9a-fA-F]{6})\\b"));
    QString result;
    result.reserve(styleSheet.size());
    qsizetype last = 0;
    for (auto it = colour.globalMatch(styleSheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(styleSheet).mid(last, match.capturedStart() - last);
        QColor value(match.captured(0));
        const QColor hsv = value.toHsv();
        if (hsv.hsvHue() >= 0) { // achromatic colours have no hue to turn
            // The remainder wraps the hue round the circle: 350 turned by 20 gives 370, which
            // becomes 10.
            value = QColor::fromHsv((hsv.hsvHue() + degrees) % 360, hsv.hsvSaturation(), hsv.value());
        }
        result += value.name();
        last = match.capturedEnd();
    }
    result += QStringView(styleSheet).mid(last);
    return result;
}

void SkinCloseSweep(QWidget* form, const QString& skin, bool fast) {
    if (form == nullptr) {
        return;
    }
    const QString original = form->styleSheet();
    // A named skin wins; without one the window's own sheet is swept, and only if that is empty
    // the skin in use.
    const QString base =
        skin.isEmpty() ? (original.isEmpty() ? SkinStyleSheet(settings().skinInUse) : original) : SkinStyleSheet(skin);
    if (base.isEmpty()) {
        return;
    }
    const int step = fast ? 40 : 20;
    for (int v = 1; v <= 360; v += step) {
        // Each step turns the untouched base, so the angles do not add up from step to step.
        form->setStyleSheet(RotateSkinHue(base, v));
        form->repaint();
        uiPause(1);
    }
    form->setStyleSheet(original);
}
