// One QApplication for the whole test binary, created before the first test and destroyed after the last.
#include "shell_ui/QtTestApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt picks its platform plugin while QApplication is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to argc and argv, so they are members that outlive m_app.
    int m_argc = 1;
    char m_name[16] = "shell_ui";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment); // gtest owns it

class RecordingDesktop final : public DesktopService {
public:
    explicit RecordingDesktop(ScopedRecordingDesktop& record) : m_record(record) {}
    bool openDocument(const QString& path) override {
        m_record.openedDocuments << path;
        return true;
    }
    bool startProgram(const QString&, const QStringList&) override { return true; }
    void beep() override { ++m_record.beeps; }
    void setClipboardText(const QString&) override {}

private:
    ScopedRecordingDesktop& m_record;
};

} // namespace

QString sourcePath(const QString& relative) {
    return QStringLiteral(QOTARN_SOURCE_DIR "/") + relative;
}

// The recorder stores a reference to this object while it is still being built; the counters are
// declared before m_previous, so they already exist.
ScopedRecordingDesktop::ScopedRecordingDesktop()
    : m_previous(setDesktopService(std::make_unique<RecordingDesktop>(*this))) {}

ScopedRecordingDesktop::~ScopedRecordingDesktop() {
    setDesktopService(std::move(m_previous));
}
