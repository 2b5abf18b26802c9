// Desktop service with the windowing system's beep and clipboard; the rest as the default service does it.
#include "ui/WidgetDesktopService.h"

#include "core/DesktopService.h"

#include <QApplication>
#include <QClipboard>

namespace {

// Passes opening documents and starting programs on to a default service, and answers the beep and
// the clipboard itself through QApplication. The clipboard call needs a living application object.
class WidgetDesktopService final : public DesktopService {
public:
    bool openDocument(const QString& path) override { return m_default->openDocument(path); }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        return m_default->startProgram(program, arguments);
    }
    bool startProgramWithInput(const QString& program, const QStringList& arguments, const QByteArray& input) override {
        return m_default->startProgramWithInput(program, arguments, input);
    }
    void beep() override { QApplication::beep(); }
    void setClipboardText(const QString& text) override { QApplication::clipboard()->setText(text); }

private:
    // Created together with this object and owned by it. The forwarding methods use it without a
    // null check, so the factory must return a service.
    std::unique_ptr<DesktopService> m_default = makeDefaultDesktopService();
};

} // namespace

std::unique_ptr<DesktopService> makeWidgetDesktopService() {
    return std::make_unique<WidgetDesktopService>();
}
