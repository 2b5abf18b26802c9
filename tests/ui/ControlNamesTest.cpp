// Value labels as assistive technology reads them: the text they show as their name, kept as it changes, the
// system's name as their description, and their caption - a label, or a row of a list - as their label; and the
// audit that finds labels read as something else than what they show; the audit of controls without their name.
#include "ui/ControlNames.h"

#include "ui/FileChooser.h"

#include <QAccessible>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The names of what the interface reports as its labels.
QStringList labelsOf(QAccessibleInterface* control) {
    QStringList names;
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        names << label->text(QAccessible::Name);
    }
    return names;
}

TEST(ValueLabel, IsReadAsTheValueItShowsWithItsCaptionAsItsLabel) {
    QWidget panel;
    auto* caption = new QLabel(QStringLiteral("CDD :"), &panel);
    auto* value = new QLabel(QStringLiteral("0,00"), &panel);
    // A value label first named the old way, with its caption as its name, is read as its value once marked.
    nameControl(value, QStringLiteral("lbCDD"), caption->text());
    valueLabel(value, QStringLiteral("lbCDD"), caption);

    QAccessibleInterface* read = accessible(value);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("0,00"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("lbCDD"));
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    value->setText(QStringLiteral("3,75"));
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("3,75")) << "the name follows the text";
    EXPECT_EQ(labelsOf(read), QStringList{QStringLiteral("CDD :")});
    EXPECT_EQ(caption->buddy(), value);
    EXPECT_EQ(caption->objectName(), QStringLiteral("lbCDDDidascalia"));
    EXPECT_EQ(accessible(caption)->text(QAccessible::Name), QStringLiteral("CDD :"));

    // One caption for two values: the second is related to it as well, though the caption's buddy is the first.
    auto* second = new QLabel(QStringLiteral("07/03/2024"), &panel);
    valueLabel(second, QStringLiteral("lbUltimaData"), caption);
    EXPECT_EQ(caption->buddy(), value);
    EXPECT_EQ(labelsOf(accessible(second)), QStringList{QStringLiteral("CDD :")});

    // Without a caption: the value only.
    auto* alone = new QLabel(QStringLiteral("Indicazione intervento"), &panel);
    valueLabel(alone, QStringLiteral("lbLivelloQO"));
    EXPECT_EQ(accessible(alone)->text(QAccessible::Name), QStringLiteral("Indicazione intervento"));
    EXPECT_TRUE(labelsOf(accessible(alone)).isEmpty());
}

TEST(ValueLabel, ACaptionThatIsARowOfAListIsItsLabel) {
    QWidget panel;
    auto* sections = new QListWidget(&panel);
    sections->addItems({QStringLiteral("Valutazione del dolore"), QStringLiteral("Limitazioni")});
    auto* total = new QLabel(QStringLiteral("12,50"), &panel);
    valueLabel(total, QStringLiteral("lbLDDtot"), sections, 1);
    QAccessibleInterface* read = accessible(total);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("12,50"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("lbLDDtot"));
    EXPECT_EQ(labelsOf(read), QStringList{QStringLiteral("Limitazioni")});
    // A list that loses its rows labels nothing.
    sections->clear();
    EXPECT_TRUE(labelsOf(read).isEmpty());
}

TEST(ValueLabel, TheAuditFindsLabelsReadAsSomethingElseThanTheyShow) {
    QWidget panel;
    auto* caption = new QLabel(QStringLiteral("ID"), &panel);
    nameControl(caption, QStringLiteral("LBIDDidascalia"));
    auto* misnamed = new QLabel(QStringLiteral("154"), &panel);
    nameControl(misnamed, QStringLiteral("LBID"), QStringLiteral("ID"));
    auto* rich = new QLabel(QStringLiteral("<b>Versione</b> 2"), &panel);
    nameControl(rich, QStringLiteral("lbVersione"), QStringLiteral("Versione 2"));
    auto* picture = new QLabel(&panel);
    nameControl(picture, QStringLiteral("PicPreview"), QStringLiteral("Anteprima"));
    EXPECT_EQ(labelsNotReadAsShown(panel), QStringList{QStringLiteral("LBID: read as \"ID\", shows \"154\"")});
    valueLabel(misnamed, QStringLiteral("LBID"), caption);
    EXPECT_TRUE(labelsNotReadAsShown(panel).isEmpty());
}

TEST(UnnamedControls, TabPagesAndPicturesMustBeNamed) {
    QWidget panel;
    auto* tabs = new QTabWidget(&panel);
    nameControl(tabs, QStringLiteral("SSTab1"));
    tabs->addTab(new QWidget, QStringLiteral("Space Storage resources"));
    auto* picture = new QLabel(&panel);
    picture->setPixmap(QPixmap(4, 4));
    EXPECT_EQ(unnamedControls(panel), (QStringList{QStringLiteral("QWidget "), QStringLiteral("QLabel \"\"")}));

    QWidget named;
    auto* namedTabs = new QTabWidget(&named);
    nameControl(namedTabs, QStringLiteral("SSTab1"));
    auto* page = new QWidget;
    EXPECT_EQ(addNamedTab(namedTabs, page, QStringLiteral("User && PC &features")), 0);
    EXPECT_EQ(page->objectName(), QStringLiteral("SSTab1(0)"));
    EXPECT_EQ(page->accessibleDescription(), QStringLiteral("SSTab1(0)"));
    EXPECT_EQ(page->accessibleName(), QStringLiteral("User & PC features"));
    EXPECT_TRUE(unnamedControls(named).isEmpty()) << unnamedControls(named).join(u'\n').toStdString();
}

} // namespace

TEST(FileChooser, EveryControlOfTheChooserIsKnownByName) {
    QWidget owner;
    for (const ChooserMode mode : {ChooserMode::Folder, ChooserMode::ExistingFile}) {
        const std::unique_ptr<QFileDialog> chooser =
            namedFileChooser(owner, QStringLiteral("Scelta"), mode, QStringLiteral("Copie (*.cvd)"));
        EXPECT_EQ(chooser->accessibleDescription(), QStringLiteral("dlgScelta"));
        EXPECT_EQ(unnamedControls(*chooser), QStringList());
        QStringList buttons;
        for (const QPushButton* button : chooser->findChildren<QPushButton*>()) {
            buttons << button->accessibleDescription();
        }
        EXPECT_TRUE(buttons.contains(QStringLiteral("cmdScegli")) && buttons.contains(QStringLiteral("cmdAnnulla")))
            << buttons.join(u',').toStdString();
    }
}
