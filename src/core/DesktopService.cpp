// Default desktop service: what QtCore and QtGui offer without widgets.
#include "core/DesktopService.h"

#include "core/platform/DetachedProcess.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <cstdio>

namespace {

// Holds one replaceable desktop service in a static slot and supplies a default built on QtCore
// and QtGui. Callers reach the slot through desktopService(), and setDesktopService() swaps its
// content, so a call goes to whichever implementation was installed last. The two non-pure virtual
// methods of the base class give other implementations detached start with input and picture
// copying unless they override them.
class DefaultDesktopService final : public DesktopService {
public:
    bool openDocument(const QString& path) override {
        // A Windows path such as "C:\a.txt" lacks "://" and goes through fromLocalFile; parsed as
        // a URL, its drive letter would be taken for a scheme.
        const QUrl url = path.contains(QStringLiteral("://")) ? QUrl(path) : QUrl::fromLocalFile(path);
        return QDesktopServices::openUrl(url);
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    void beep() override {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
    void setClipboardText(const QString& text) override {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            QGuiApplication::clipboard()->setText(text);
        }
    }
};

std::unique_ptr<DesktopService>& serviceSlot() {
    static std::unique_ptr<DesktopService> slot = std::make_unique<DefaultDesktopService>();
    return slot;
}

} // namespace

DesktopService::~DesktopService() = default;

bool DesktopService::startProgramWithInput(const QString& program, const QStringList& arguments,
                                           const QByteArray& input) {
    return startDetachedWithInput(program, arguments, input).has_value();
}

void DesktopService::setClipboardPicture(const QImage& image, const QByteArray& svg) {
    // The clipboard needs a QGuiApplication, so under a plain QCoreApplication or with no
    // application the call does nothing.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    auto* data = new QMimeData;
    data->setImageData(image);
    if (!svg.isEmpty()) {
        data->setData(QStringLiteral("image/svg+xml"), svg);
    }
    QGuiApplication::clipboard()->setMimeData(data); // the clipboard owns it
}

std::unique_ptr<DesktopService> setDesktopService(std::unique_ptr<DesktopService> service) {
    if (!service) {
        service = std::make_unique<DefaultDesktopService>();
    }
    // After the swap, service holds the replaced object. References obtained earlier from
    // desktopService() stay valid only while the caller keeps that object.
    serviceSlot().swap(service);
    return service;
}

DesktopService& desktopService() {
    return *serviceSlot();
}

std::unique_ptr<DesktopService> makeDefaultDesktopService() {
    return std::make_unique<DefaultDesktopService>();
}
