// Precompiled for the targets that use widgets (QOTARN_PCH): Qt Core's, Gui's and the common widgets' headers.
#pragma once

#include "QtCore.h"

#include <QImage>
#include <QPainter>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
