// The presenter of the live program: shows frmOKGrazie, frmSINOpiccola and FRMspotTemporizzato.
#pragma once

#include "core/MessagePanels.h"

class FRMspotTemporizzato;

class WidgetPresenter final : public MessagePresenter {
public:
    void showOkPanel(int colourCode, const QString& message, const QString& title) override;
    [[nodiscard]] int askYesNo(int colourCode, const QString& message, const QString& title) override;
    void showTimedNotice(const QString& text, int durationMs, bool nonModal) override;

    // The notice still open, if any (a new notice replaces it).
    [[nodiscard]] static FRMspotTemporizzato* openNotice();
};
