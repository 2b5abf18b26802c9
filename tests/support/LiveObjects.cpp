// The object tracker over QtCore's hooks.
#include "support/LiveObjects.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGesture>
#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <set>

// QtCore's table of hooks for object trackers: its size at index 1, the callbacks for a QObject made and one
// destroyed at indices 3 and 4.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

constexpr int kHookDataSize = 1;
constexpr int kAddQObject = 3;
constexpr int kRemoveQObject = 4;

using ObjectCallback = void (*)(QObject*);

std::mutex& aliveLock() {
    static std::mutex lock;
    return lock;
}

std::set<QObject*>& alive() {
    static std::set<QObject*> objects;
    return objects;
}

void added(QObject* object) {
    const std::lock_guard guard(aliveLock());
    alive().insert(object);
}

void removed(QObject* object) {
    const std::lock_guard guard(aliveLock());
    alive().erase(object);
}

} // namespace

LiveObjects::LiveObjects() {
    Q_ASSERT(qtHookData[kHookDataSize] > kRemoveQObject);
    Q_ASSERT(qtHookData[kAddQObject] == 0 && qtHookData[kRemoveQObject] == 0);
    alive().clear();
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(static_cast<ObjectCallback>(&added));
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(static_cast<ObjectCallback>(&removed));
}

LiveObjects::~LiveObjects() {
    qtHookData[kAddQObject] = 0;
    qtHookData[kRemoveQObject] = 0;
    const std::lock_guard guard(aliveLock());
    alive().clear();
}

QStringList LiveObjects::survivors() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList lines;
    const std::lock_guard guard(aliveLock());
    for (QObject* object : alive()) {
        // The gestures Qt makes for mouse and touch events belong to its gesture manager, which deletes them on
        // its own schedule.
        if (qobject_cast<QGesture*>(object) != nullptr) {
            continue;
        }
        lines << QString::fromLatin1(object->metaObject()->className()) + u' ' + object->objectName();
    }
    lines.sort();
    return lines;
}
