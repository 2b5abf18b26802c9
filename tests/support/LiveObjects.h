// The QObjects made while a tracker lives and not destroyed since, seen through QtCore's hooks for object trackers
// (the ones debugging tools such as object inspectors use). A panel built and destroyed under a tracker must leave
// none: a survivor is an object nobody owns, a leak in any build, not only under the leak sanitizer.
//
//     openAndClose();            // the first time makes what the process keeps (styles, fonts, timers)
//     LiveObjects live;
//     openAndClose();
//     EXPECT_EQ(live.survivors(), QStringList());
#pragma once

#include <QStringList>

class LiveObjects {
public:
    LiveObjects();
    ~LiveObjects();
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // The objects made since the tracker was made and still alive, as "class objectName" lines; objects deleted
    // later (posted deletions) are run first. Qt's gestures, which its gesture manager keeps, are left out.
    [[nodiscard]] QStringList survivors() const;
};
