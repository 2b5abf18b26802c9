// The user profile panel frmUserProfile: the identity of the institution that uses the program (institution,
// department, address, head physician, contacts) and its logo and banner pictures. What is typed changes the run's
// settings at once; "REGISTRA UTENTE" stores them in the configuration and reads them back.
#pragma once

#include "ui/FormTable.h"
#include "ui/PanelSupport.h"

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class frmUserProfile final : public QoPanel {
    Q_OBJECT
public:
    explicit frmUserProfile(AppContext& context, QWidget* parent = nullptr);

    // True once "REGISTRA UTENTE" stored the profile in this opening.
    [[nodiscard]] bool saved() const { return m_saved; }
    // A text box of the profile by its system name ("TXTIstituzione", "txtFileLogo", ...).
    [[nodiscard]] QLineEdit* box(const QString& name) const;

    QLabel* ImgLogoUser;
    QWidget* picBanner;
    QLabel* imgBannerCliente;
    QPushButton* Command7;  // "REGISTRA UTENTE"
    QPushButton* Command5;  // "CHIUDI"
    QToolButton* Command21; // print the panel
    QToolButton* Command6;  // the information panel

protected:
    void onLoad() override;

private:
    void fill();
    void showLogo(const QString& file);
    void loadPictures();
    void save();

    AppContext& m_context;
    FormControls m_form;
    bool m_filling = false;
    bool m_saved = false;
};
