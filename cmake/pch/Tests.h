// Precompiled for the test binaries and their support library (QOTARN_PCH): the widgets' headers and GoogleTest's.
#pragma once

#include "QtWidgets.h"

#include <gtest/gtest.h>
