// The recorded desktop service.
#include "support/RecordingDesktop.h"

namespace {

// Stands in for the desktop service and writes each request into the ScopedRecordingDesktop that
// installed it. The service keeps no state of its own: it holds a reference to that object, where
// a test reads the records and sets the answers, so the object must outlive the service's use.
class RecordingDesktop final : public DesktopService {
public:
    explicit RecordingDesktop(ScopedRecordingDesktop& record) : m_record(record) {}
    bool openDocument(const QString& path) override {
        m_record.openedDocuments << path;
        return true;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        m_record.startedPrograms.append({program, arguments, {}});
        return m_record.programsStart;
    }
    bool startProgramWithInput(const QString& program, const QStringList& arguments, const QByteArray& input) override {
        m_record.startedPrograms.append({program, arguments, input});
        // The request is already recorded here. With runPrograms set, the real start's result is
        // returned and programsStart is ignored.
        if (m_record.runPrograms) {
            return DesktopService::startProgramWithInput(program, arguments, input);
        }
        return m_record.programsStart;
    }
    void beep() override { ++m_record.beeps; }
    void setClipboardText(const QString& text) override { m_record.clipboardTexts << text; }
    void setClipboardPicture(const QImage& image, const QByteArray& svg) override {
        m_record.clipboardPictures.append({image, svg});
    }

private:
    ScopedRecordingDesktop& m_record;
};

} // namespace

// m_previous is the last member declared, so the record's fields are ready before the service that
// refers to them is installed.
ScopedRecordingDesktop::ScopedRecordingDesktop()
    : m_previous(setDesktopService(std::make_unique<RecordingDesktop>(*this))) {}

// Runs before the members are destroyed, so the recording service is replaced while its reference
// still holds.
ScopedRecordingDesktop::~ScopedRecordingDesktop() {
    setDesktopService(std::move(m_previous));
}
