// The key of a tracing, by which panels, services and tables name it.
#pragma once

#include <QtGlobal>

// A tracing: its patient number and follow-up ordinal.
struct TracingKey {
    qint64 patientNumber = 0;
    int ordinal = 0;
};
