// The headers nearly every file of a target includes, compiled once per target when the build asks for precompiled
// headers (QOTARN_PCH): parsing Qt's headers is most of the cost of compiling a small file. Which Qt modules a target
// uses is told by the definitions its Qt libraries give it, so a library without widgets does not parse theirs.
// Nothing may rely on this header: every file still includes what it uses, and builds without it.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#if defined(QT_CORE_LIB)
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#endif

#if defined(QT_GUI_LIB)
#include <QImage>
#include <QPainter>
#endif

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#endif

#if defined(QOTARN_PCH_GTEST)
#include <gtest/gtest.h>
#endif
