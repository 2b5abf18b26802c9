// How one panel of the program opens another: one operation per panel that other panels (or the main menu) open,
// each taking the window it opens over first, then what the panel is opened for. The program implements it once
// (app/AppPanelOpener) and hands it out through the application context, so that no panel library has to know
// another's panels; tests install a recording opener.
//
//     context.opener().openTracing(*this, TracingMode::OpenStored, {patientNumber, ordinal});
//
// The keys a panel is opened with live here too, beside the operations that take them.
#pragma once

#include "registry/tables/TracingKey.h"

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <optional>

class QWidget;

// How the tracing panel is opened: a new case's first tracing, a new follow-up, a stored tracing, a simulation.
enum class TracingMode { NewFirstTracing, NewFollowUp, OpenStored, Simulation };

// How the patient chart is opened: for a new case ("NUOVO CASO" of the main menu or the browser), or on a stored
// case ("APRI SCHEDA" of the browser).
enum class ChartMode { NewCase, ExistingChart };

class PanelOpener {
public:
    virtual ~PanelOpener();

    // The tracing panel; its result: QDialog::Accepted once the tracing was registered, Rejected otherwise.
    virtual int openTracing(QWidget& owner, TracingMode mode, const TracingKey& tracing) = 0;
    // The patient chart; a chart already open comes to the front instead (one chart at a time).
    virtual void openPatientChart(QWidget& owner, ChartMode mode, qint64 patientNumber) = 0;
    // The trend of a case's index over its follow-ups; false when it was not shown (too few follow-ups, or a
    // reading that failed: the user has been told).
    virtual bool openFollowUpTrend(QWidget& owner, qint64 patientNumber, const QString& surname) = 0;
    // The registry browser (only over a registry that holds cases).
    virtual void openRegistryBrowser(QWidget& owner) = 0;
    // The history of a case: every change of its rows, newest first (read-only).
    virtual void openCaseHistory(QWidget& owner, qint64 patientNumber) = 0;
    // The statistics export of the registry.
    virtual void openStatisticsExport(QWidget& owner) = 0;
    // The maintenance panel.
    virtual void openMaintenance(QWidget& owner) = 0;
    // The companions of a registered tracing. The staging starts from the surgery date the surgery panel shows
    // (stored or not yet); the attached images are opened on a tracing, or on none (the staging's still images, which
    // show the panel's examples), under the title the opener gives.
    virtual void openSurgery(QWidget& owner, const TracingKey& tracing) = 0;
    virtual void openStaging(QWidget& owner, const TracingKey& tracing, const QDate& surgeryDate) = 0;
    virtual void openAttachedImages(QWidget& owner, const std::optional<TracingKey>& tracing, const QString& title) = 0;
    virtual void openTreatments(QWidget& owner, const TracingKey& tracing) = 0;
    // The pain classification questionnaire; over a registered tracing it is given the tracing, with which it may
    // keep the questionnaire, and nothing otherwise (a simulation, a tracing not registered yet).
    virtual void openPainClassification(QWidget& owner, const std::optional<TracingKey>& tracing) = 0;
    // The user profile; true when the profile was stored in the configuration while it was open.
    virtual bool openUserProfile(QWidget& owner) = 0;
    // The host system settings panel (the start switch SYSTEM).
    virtual void openSystemSettings(QWidget* owner) = 0;
};

// An opener that opens nothing (a context nobody gave an opener: tools, logic tests).
[[nodiscard]] PanelOpener& noPanelOpener();
