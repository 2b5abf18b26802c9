// Desktop actions (open a document with its application, start a program, beep, clipboard) behind one
// replaceable service, so that tests record them instead of touching the desktop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QImage;

class DesktopService {
public:
    virtual ~DesktopService();
    // Opens a document or page with the application associated to it; true when the request was handed over.
    virtual bool openDocument(const QString& path) = 0;
    // Starts a program detached (never awaited); true when it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    // Starts a program detached (never awaited) that reads input on its standard input: the way a secret reaches
    // a helper program, never on its command line nor in its environment. True when it started. The default
    // starts it through the platform layer (startDetachedWithInput).
    virtual bool startProgramWithInput(const QString& program, const QStringList& arguments, const QByteArray& input);
    virtual void beep() = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // Puts a picture on the clipboard: the bitmap, and the drawing itself as SVG when one is given (this
    // platform's metafile). The default puts both on the application's clipboard.
    virtual void setClipboardPicture(const QImage& image, const QByteArray& svg);
};

// Installs the service and returns the one it replaces; nullptr restores the default
// (QDesktopServices, QProcess, the terminal bell). The panel library installs one that uses the widgets.
std::unique_ptr<DesktopService> setDesktopService(std::unique_ptr<DesktopService> service);
DesktopService& desktopService();
// A new instance of the default service (for services that change only part of it).
[[nodiscard]] std::unique_ptr<DesktopService> makeDefaultDesktopService();
