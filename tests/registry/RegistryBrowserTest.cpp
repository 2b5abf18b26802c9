// The registry browser's logic on a registry file: the surname search (prefix, case and accented letters, "%" and
// "_" as plain characters, apostrophes), each filter of the list and its combination with the search, the paging of
// the case list, the follow-up with its ordinal and the renumbering by date with the attached images following
// their tracings, the deletions, and failures in the middle of each write leaving the registry as it was.
#include "registry/RegistryBrowser.h"

#include "db/DatabaseServices.h"
#include "db/Transaction.h"
#include "registry/CaseRegistration.h"
#include "registry/store/RegistryUpgrade.h"
#include "support/CaseTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exercises the browser's queries and writes on a real registry, with a temporary folder standing
// for the chart files. The fixture registers cases, runs SQL directly to bring about states the
// registration does not give, and reads tracings, images and files back in a form that can be
// compared as a whole. Tests of the list go through PatientListModel; tests of follow-ups and
// deletions call the free functions and check that rows, image ordinals and chart files stay in
// step, also after a failure forced half way. The tests are parameterised and run on two database
// engines.
class RegistryBrowserTest : public RegistryEnginesTest {
protected:
    // The chart folder of the tracings' chart files.
    [[nodiscard]] QString charts() const { return m_charts.path(); }
    // The picture folder lies inside the chart folder but is not created by the fixture.
    // chartFiles() lists plain files of the upper folder alone, so pictures would not show up
    // there.
    [[nodiscard]] RegistryFiles files() const { return {charts(), m_charts.filePath(QStringLiteral("immagini"))}; }
    [[nodiscard]] QString chartFile(const QString& name) const { return m_charts.filePath(name); }
    // The names of the chart files there, sorted, each with its contents: "2-7.GGB=<contents>".
    [[nodiscard]] QStringList chartFiles() const {
        QStringList found;
        for (const QString& name : QDir(charts()).entryList(QDir::Files, QDir::Name)) {
            QFile file(chartFile(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            found << name + u'=' + QString::fromUtf8(file.readAll());
        }
        // Sorted again with the contents attached, by the same QStringList::sort() that sorted()
        // applies to the expected lists. The directory's own order may follow other rules, and two
        // equal sets could then compare as different.
        found.sort();
        return found;
    }
    void writeChart(const QString& name, const QByteArray& contents) {
        QFile file(chartFile(name));
        // In a helper, ASSERT_TRUE leaves the helper and not the test that called it: the failure
        // is recorded, but the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static QStringList sorted(QStringList names) {
        names.sort();
        return names;
    }

    QTemporaryDir m_charts;

    qint64 addCase(const QString& surname, const QString& name = QStringLiteral("Maria")) {
        return registerNamedCase(m_db, surname, name);
    }

    // Values are bound to ?1, ?2 and so on in the order of the list. A failed statement is
    // reported with the database's message, and the calling test still continues, so the first
    // failure in the log is the one to look at.
    void exec(const QString& sql, const QVariantList& values = {}) {
        const Status done = EseguiComandoSQL(m_db, sql, values);
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
    }

    // The surnames of every row of the list, in its order (reading every page).
    static QStringList surnames(PatientListModel& model) {
        // The model loads its rows in pages and rowCount() counts just those loaded so far, so
        // without this loop a long list would be compared by its first page.
        while (model.canFetchMore()) {
            model.fetchMore();
        }
        QStringList found;
        for (int row = 0; row < model.rowCount(); ++row) {
            found << model.value(row, QStringLiteral("CognomeInChiaro")).toString();
        }
        return found;
    }

    QStringList search(const QString& fragment, PatientFilter filter = PatientFilter::None) {
        // A new model for each search, so no rows of an earlier one can remain. The day is fixed,
        // as the date filters count back from it.
        PatientListModel model(m_db);
        EXPECT_TRUE(model.select(fragment, filter, QDate(2024, 3, 7))) << model.lastError().toStdString();
        return surnames(model);
    }

    // The tracings of a case by ID: {date text or "", ordinal}.
    QList<std::pair<QString, int>> tracings(qint64 number) {
        // A missing date is read as an empty text, which lets undated follow-ups appear in the
        // expected lists. The order by ID is the order in which the rows were made; it stays put
        // when ordinals change, so a list shows which tracing got which ordinal.
        Statement query = m_db.prepare(QStringLiteral("SELECT COALESCE(DataTracciato, ''), OrdinaleFollowup FROM "
                                                      "Tracciati WHERE NumeroPaziente = ?1 ORDER BY ID"));
        EXPECT_TRUE(query.bindInt(1, number));
        QList<std::pair<QString, int>> found;
        while (query.step() == Statement::Step::Row) {
            found.append({query.columnText(0).value_or(QString()), query.columnInt(1).value_or(-1)});
        }
        return found;
    }

    // The attached images of a case: path -> tracing ordinal.
    QMap<QString, int> images(qint64 number) {
        Statement query = m_db.prepare(
            QStringLiteral("SELECT PathImmagine, OrdinaleTracciato FROM ImmaginiAllegate WHERE NumeroPaziente = ?1"));
        EXPECT_TRUE(query.bindInt(1, number));
        // Keyed by path, so two images of a case with the same path would count as one. The images
        // made by caseWithThreeTracings() have different paths.
        QMap<QString, int> found;
        while (query.step() == Statement::Step::Row) {
            found.insert(query.columnText(0).value_or(QString()), query.columnInt(1).value_or(-1));
        }
        return found;
    }

    // A case whose first tracing is dated 10/03/2024 and which has follow-ups dated 05/01/2024 and 20/07/2024
    // (ordinals 1, 2, 3 in that order, not by date), each with an image named after its tracing's date.
    qint64 caseWithThreeTracings() {
        const qint64 number = addCase(QStringLiteral("Rossi"));
        // Registering the case has already made its first tracing, with ordinal 1, so that row is
        // dated here instead of being inserted.
        exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-03-10' WHERE NumeroPaziente = ?1"), {number});
        for (const auto& [date, ordinal] : {std::pair{"2024-01-05", 2}, std::pair{"2024-07-20", 3}}) {
            exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, "
                                "DataTracciato) VALUES (?1, ?2, 'ROMAR-36', ?3)"),
                 {number, ordinal, QString::fromLatin1(date)});
        }
        for (const auto& [date, ordinal] :
             {std::pair{"2024-03-10", 1}, std::pair{"2024-01-05", 2}, std::pair{"2024-07-20", 3}}) {
            // The path is the date text itself and not a file name. That ties an image to its
            // tracing independently of the ordinal, which is the very value a renumbering changes.
            exec(QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                                "PathImmagine) VALUES (?1, ?2, 1, ?3)"),
                 {number, ordinal, QString::fromLatin1(date)});
        }
        return number;
    }

    // Every image of the case sits with the tracing of its date.
    void expectImagesWithTheirTracings(qint64 number) {
        // The date serves as the identity of a tracing, which works as long as the tracings of a
        // case have different dates. An image whose tracing no longer exists looks up -1 and fails
        // the comparison. A case without images passes, so tests where images could get lost also
        // check their number or content.
        QMap<QString, int> ordinalOfDate;
        for (const auto& [date, ordinal] : tracings(number)) {
            ordinalOfDate.insert(date, ordinal);
        }
        const QMap<QString, int> attached = images(number);
        for (auto image = attached.cbegin(); image != attached.cend(); ++image) {
            EXPECT_EQ(image.value(), ordinalOfDate.value(image.key(), -1)) << image.key().toStdString();
        }
    }
};

TEST_P(RegistryBrowserTest, SurnameSearchIsAFoldedPrefixAndTypedWildcardsMatchOnlyThemselves) {
    // Ma_rio and Ma%rio stand beside Maxrio and Maurio, which a search for "ma_" or "ma%" would
    // also find if the typed character reached the database as a wildcard.
    for (const char* surname : {"Èrcoli", "Erba", "Rossi", "Rossini", "Ma_rio", "Maxrio", "Ma%rio", "Maurio",
                                "D'Angelo", "Dangelo", "Straße"}) {
        addCase(QString::fromUtf8(surname));
    }
    // Blanks around the fragment are dropped, and case does not matter, but accents do: "èr" finds
    // Èrcoli and not Erba, and "er" the reverse. The apostrophe is a blank in the stored surname
    // and is treated alike in the fragment, so "d'" finds D Angelo and leaves out Dangelo, while
    // "d" finds both.
    const struct {
        const char* fragment;
        QStringList expected; // newest first: the later registration comes first
    } cases[] = {
        {"èr", {QStringLiteral("Èrcoli")}},
        {"ÈRC", {QStringLiteral("Èrcoli")}},
        {"er", {QStringLiteral("Erba")}},
        {" ross ", {QStringLiteral("Rossini"), QStringLiteral("Rossi")}},
        {"ROSSI", {QStringLiteral("Rossini"), QStringLiteral("Rossi")}},
        {"ma_", {QStringLiteral("Ma_rio")}},
        {"ma%", {QStringLiteral("Ma%rio")}},
        {"%", {}},
        {"_", {}},
        {"d'a", {QStringLiteral("D Angelo")}},
        {"d'", {QStringLiteral("D Angelo")}},
        {"d", {QStringLiteral("D Angelo"), QStringLiteral("Dangelo")}},
        {"x", {}},
    };
    for (const auto& [fragment, expected] : cases) {
        QStringList found = search(QString::fromUtf8(fragment));
        QStringList wanted = expected;
        // Both lists are sorted first, so this test settles which surnames are found; their order
        // is the subject of the paging test.
        found.sort();
        wanted.sort();
        EXPECT_EQ(found, wanted) << fragment;
    }
}

TEST_P(RegistryBrowserTest, TheListIsNewestFirstAndIsReadPageByPage) {
    // Two full pages and a part of a third, so that the last fetch has to stop short of a full
    // page.
    const int cases = PagedListModel::kPageRows * 2 + 17;
    {
        // One transaction for all the rows spares a commit for each insert.
        Transaction transaction(m_db);
        for (int i = 1; i <= cases; ++i) {
            // Row i is registered i seconds after midnight, for example i = 61 at 00:01:01, which
            // gives each row its own moment and makes newest first the exact reverse of the
            // patient numbers. The times stay valid up to i = 3599.
            exec(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, CognomeInChiaro, CognomeRicerca, "
                                "DataRegistrazione) VALUES (?1, ?2, ?3, ?4)"),
                 {i, QStringLiteral("C%1").arg(i), QStringLiteral("c%1").arg(i),
                  QDateTime(QDate(2024, 1, 1), QTime(0, i / 60, i % 60))});
        }
        ASSERT_TRUE(transaction.commit());
    }
    PatientListModel model(m_db);
    ASSERT_TRUE(model.select(QString(), PatientFilter::None, QDate(2024, 3, 7)));
    EXPECT_EQ(model.totalRows(), cases);
    // The text gives the total of the query and not the rows loaded so far, as just the first page
    // has been read here.
    EXPECT_EQ(model.countText(), QStringLiteral("N. recs : %1").arg(cases));
    EXPECT_EQ(model.rowCount(), PagedListModel::kPageRows);
    EXPECT_TRUE(model.canFetchMore());
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), PagedListModel::kPageRows * 2);
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), cases);
    EXPECT_FALSE(model.canFetchMore());
    for (int row = 0; row < cases; ++row) {
        // Row 0 holds the highest number and the last row holds 1. Checking across page borders
        // would show a row skipped or read twice between two fetches.
        ASSERT_EQ(model.patientNumber(row), cases - row) << row;
    }

    // Selecting again on the same model replaces the rows and the count of the former list.
    ASSERT_TRUE(model.select(QStringLiteral("zzz"), PatientFilter::None, QDate(2024, 3, 7)));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.countText(), QStringLiteral("N. voci : 0"));
}

TEST_P(RegistryBrowserTest, EachFilterNarrowsTheListAsItsTextSaysAndCombinesWithTheSearch) {
    const QDate today(2024, 3, 7);
    // The set text is pasted into the statement, so it has to begin with a comma and hold further
    // assignments; the moment and the patient number are bound. The registration is made first and
    // its date moved afterwards.
    const auto registered = [&](const QString& surname, const QString& moment, const QString& set = QString()) {
        const qint64 number = addCase(surname);
        exec(QStringLiteral("UPDATE Pazienti SET DataRegistrazione = ?1 %1 WHERE NumeroPaziente = ?2").arg(set),
             {moment, number});
        return number;
    };
    registered(QStringLiteral("Oggi"), QStringLiteral("2024-03-07T08:00:00"));
    // Midnight is the first moment that no longer belongs to today, so this row tests the upper
    // end of the filter for today.
    registered(QStringLiteral("Domani"), QStringLiteral("2024-03-08T00:00:00"));
    // Seven days before 7 March 2024 is 29 February, as 2024 is a leap year. Registered at the
    // very start of that day, the row shows that the first day of the week counts.
    registered(QStringLiteral("Settimana"), QStringLiteral("2024-02-29T00:00:00"),
               QStringLiteral(", \"Familiarità\" = 1"));
    registered(QStringLiteral("Mese"), QStringLiteral("2024-02-07T10:00:00"), QStringLiteral(", \"Infertilità\" = 1"));
    registered(QStringLiteral("Vecchia"), QStringLiteral("2023-01-01T10:00:00"),
               QStringLiteral(", \"EtàPaziente\" = 41, CasoControllo = 1"));
    // At 40 exactly the case stays out of the filter for over 40, while Vecchia with 41 is in it.
    registered(QStringLiteral("Quaranta"), QStringLiteral("2023-01-02T10:00:00"),
               QStringLiteral(", \"EtàPaziente\" = 40"));
    const qint64 withFollowUp = registered(QStringLiteral("Seguita"), QStringLiteral("2022-01-01T10:00:00"),
                                           QStringLiteral(", \"Familiarità\" = 1"));
    // A second tracing is what makes a case one with follow-up; the one made at registration does
    // not count.
    exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup) VALUES (?1, 2)"), {withFollowUp});

    // Listed by registration moment, newest first. The results below are compared without sorting,
    // so this order must hold under the filters too.
    const QStringList everyone{"Domani", "Oggi", "Settimana", "Mese", "Quaranta", "Vecchia", "Seguita"};
    // The week and the month have a lower bound but no upper one, which is why Domani, registered
    // after today, appears in both. Combined with a fragment, a row has to satisfy both
    // conditions: "seg" leaves Seguita of the two cases with the familiarity flag.
    const struct {
        PatientFilter filter;
        QString fragment;
        QStringList expected;
    } cases[] = {
        {PatientFilter::None, {}, everyone},
        {PatientFilter::Familiarita, {}, {"Settimana", "Seguita"}},
        {PatientFilter::Familiarita, QStringLiteral("se"), {"Settimana", "Seguita"}},
        {PatientFilter::Familiarita, QStringLiteral("seg"), {"Seguita"}},
        {PatientFilter::Infertilita, {}, {"Mese"}},
        {PatientFilter::Over40, {}, {"Vecchia"}},
        {PatientFilter::RegisteredToday, {}, {"Oggi"}},
        {PatientFilter::RegisteredLastWeek, {}, {"Domani", "Oggi", "Settimana"}},
        {PatientFilter::RegisteredLastMonth, {}, {"Domani", "Oggi", "Settimana", "Mese"}},
        {PatientFilter::WithoutFollowUp, {}, {"Domani", "Oggi", "Settimana", "Mese", "Quaranta", "Vecchia"}},
        {PatientFilter::WithFollowUp, {}, {"Seguita"}},
        {PatientFilter::CasoControllo, {}, {"Vecchia"}},
        {PatientFilter::CasoControllo, QStringLiteral("x"), {}},
    };
    for (const auto& [filter, fragment, expected] : cases) {
        PatientListModel model(m_db);
        ASSERT_TRUE(model.select(fragment, filter, today)) << model.lastError().toStdString();
        EXPECT_EQ(surnames(model), expected) << static_cast<int>(filter) << " " << fragment.toStdString();
    }
    // The texts are found by position, so their order must match the filter values. The dates in
    // them are computed from the day passed in: 07/03/2024 less seven days gives 29/02/2024.
    const QStringList texts = patientFilterTexts(today);
    ASSERT_EQ(texts.size(), kPatientFilterCount);
    EXPECT_EQ(texts[4], QStringLiteral("Pazienti registrate oggi (07/03/2024)"));
    EXPECT_EQ(texts[5], QStringLiteral("Pazienti registrate nell'ultima settimana ( dal 29/02/2024)"));
}

TEST_P(RegistryBrowserTest, GroupsCountTheRowsOfTheListByAColumn) {
    for (const auto& [surname, doctor] : {std::pair{"Rossi", "Bianchi"}, std::pair{"Verdi", "Neri"},
                                          std::pair{"Rosa", "Bianchi"}, std::pair{"Ross", "Neri"}}) {
        const qint64 number = addCase(QString::fromLatin1(surname));
        exec(QStringLiteral("UPDATE Pazienti SET MedicoIntervista = ?1 WHERE NumeroPaziente = ?2"),
             {QString::fromLatin1(doctor), number});
    }
    PatientListModel model(m_db);
    ASSERT_TRUE(model.select(QStringLiteral("ros"), PatientFilter::None, QDate(2024, 3, 7)));
    const auto groups = model.groupCounts(QStringLiteral("MedicoIntervista"));
    ASSERT_TRUE(groups.ok()) << groups.error().toStdString();
    // The groups cover the current search, not the whole table: Rossi and Rosa count for Bianchi,
    // Ross for Neri, and Verdi, also with Neri, is left out by "ros".
    EXPECT_EQ(*groups, (QList<std::pair<QString, int>>{{"Bianchi", 2}, {"Neri", 1}}));
    // An unsuitable column name gives an error and not an empty list of groups.
    EXPECT_FALSE(model.groupCounts(QStringLiteral("Password")).ok());
}

TEST_P(RegistryBrowserTest, AFollowUpTakesTheNextOrdinalAndTheRenumberingFollowsTheDatesWithTheImages) {
    const qint64 number = caseWithThreeTracings();
    const auto plan = planFollowUp(m_db, number);
    // Two levels are checked: ok() tells that the database could be read, has_value() that the
    // case exists. The order matters, since the value may be looked at just after success.
    ASSERT_TRUE(plan.ok() && plan->has_value());
    EXPECT_EQ((*plan)->ordinal, 4);
    EXPECT_EQ((*plan)->codicePaziente, QStringLiteral("ROMAR-36"));

    const Result<NewFollowUp> created = createFollowUp(m_db, number, **plan);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    EXPECT_EQ(created->ordinal, 4);
    Statement stored = m_db.prepare(QStringLiteral("SELECT OrdinaleFollowup, CodicePaziente, \"EtàPaziente\", "
                                                   "DataTracciato, QO, CampoGUID FROM Tracciati WHERE ID = ?1"));
    ASSERT_TRUE(stored.bindInt(1, created->tracingId));
    ASSERT_EQ(stored.step(), Statement::Step::Row);
    // The new row carries the planned ordinal and code, the age taken from that code and a fresh
    // identifier of 32 characters. Date and QO stay null until the tracing is registered, and the
    // missing date is what marks it as unregistered later on.
    EXPECT_EQ(stored.columnInt(0), 4);
    EXPECT_EQ(stored.columnText(1), QStringLiteral("ROMAR-36"));
    EXPECT_EQ(stored.columnInt(2), 36);
    EXPECT_TRUE(stored.isNull(3));
    EXPECT_TRUE(stored.isNull(4));
    EXPECT_EQ(stored.columnText(5).value_or(QString()).size(), 32);

    // The tracing panel closed without registering: the undated follow-up comes first.
    ASSERT_TRUE(renumberFollowUps(m_db, charts(), number).ok());
    // In order of date: undated 1, 5 January 2, 10 March 3, 20 July 4. The list itself is in order
    // of creation, so the new follow-up stands last with ordinal 1.
    EXPECT_EQ(tracings(number),
              (QList<std::pair<QString, int>>{{"2024-03-10", 3}, {"2024-01-05", 2}, {"2024-07-20", 4}, {"", 1}}));
    expectImagesWithTheirTracings(number);

    exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-09-01' WHERE ID = ?1"), {created->tracingId});
    // Now that the follow-up has the latest date it moves from 1 to 4 and the other three move
    // down by one, taking their images along again.
    ASSERT_TRUE(renumberFollowUps(m_db, charts(), number).ok());
    EXPECT_EQ(tracings(number), (QList<std::pair<QString, int>>{
                                    {"2024-03-10", 2}, {"2024-01-05", 1}, {"2024-07-20", 3}, {"2024-09-01", 4}}));
    expectImagesWithTheirTracings(number);
    // The helper above also passes when there are no images, so the number shows that none was
    // lost.
    EXPECT_EQ(images(number).size(), 3);
}

TEST_P(RegistryBrowserTest, TheAgeOfANewFollowUpIsTheLastTwoCharactersOfTheCode) {
    // Taking two characters makes the hyphen of a one-digit age a minus sign: "ROAI-7" ends in
    // "-7" and gives -7. "ROMAR-" ends in "R-", which is no number, and gives 0, as does an empty
    // code.
    const struct {
        const char* code;
        int age;
    } cases[] = {{"ROMAR-35", 35}, {"ROAI-7", -7}, {"ROMAR-", 0}, {"", 0}};
    for (const auto& [code, age] : cases) {
        EXPECT_EQ(ageOfSpeakingCode(QString::fromLatin1(code)), age) << code;
    }
    // An unknown patient number is not an error: the result is a success that holds no plan.
    EXPECT_FALSE(planFollowUp(m_db, 12345)->has_value());
}

TEST_P(RegistryBrowserTest, ATracingDeletionTakesItsImagesAndRenumbersAndTheLastTracingStays) {
    const qint64 number = caseWithThreeTracings();
    // Looks the tracing up by date across all cases, which is unambiguous here because the test
    // has a single case. It gives 0 when no row has that date.
    const auto idOf = [&](const char* date) {
        Statement query = m_db.prepare(QStringLiteral("SELECT ID FROM Tracciati WHERE DataTracciato = ?1"));
        EXPECT_TRUE(query.bindText(1, QString::fromLatin1(date)));
        return query.step() == Statement::Step::Row ? query.columnInt64(0).value_or(0) : 0;
    };
    const Result<TracingDeletion> deleted = deleteTracing(m_db, files(), idOf("2024-01-05"));
    ASSERT_TRUE(deleted.ok()) << deleted.error().toStdString();
    EXPECT_EQ(*deleted, TracingDeletion::Deleted);
    // The tracing of 10 March keeps 1 and that of 20 July closes the gap, from 3 to 2.
    EXPECT_EQ(tracings(number), (QList<std::pair<QString, int>>{{"2024-03-10", 1}, {"2024-07-20", 2}}));
    EXPECT_FALSE(images(number).contains(QStringLiteral("2024-01-05")));
    expectImagesWithTheirTracings(number);

    EXPECT_EQ(*deleteTracing(m_db, files(), idOf("2024-03-10")), TracingDeletion::Deleted);
    // The refusal is a value of the result and not an error, so the caller can tell it from a
    // database failure. The line after it confirms that the tracing is still there.
    EXPECT_EQ(*deleteTracing(m_db, files(), idOf("2024-07-20")), TracingDeletion::LastTracing);
    EXPECT_EQ(tracings(number), (QList<std::pair<QString, int>>{{"2024-07-20", 1}}));
    EXPECT_EQ(*deleteTracing(m_db, files(), 999999), TracingDeletion::NotFound);
}

TEST_P(RegistryBrowserTest, AFailureInTheMiddleOfAWriteLeavesTheRegistryAsItWas) {
    const qint64 number = caseWithThreeTracings();
    const qint64 other = addCase(QStringLiteral("Verdi"));
    // Taken as one value that can be compared before and after. It includes a second case, so a
    // write that strayed beyond its own patient would be noticed as well.
    const auto snapshot = [&] {
        return std::tuple{tracings(number), images(number), rows(QStringLiteral("Pazienti")), tracings(other)};
    };
    const auto before = snapshot();
    const auto firstDated = [&] {
        // Dates are stored as year, month and day, so their order as text is their order in time.
        // The row found is the one of 5 January with ordinal 2; deleting it forces an update of
        // the tracing of 20 July, which is where the fault strikes.
        Statement query = m_db.prepare(
            QStringLiteral("SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1 ORDER BY DataTracciato LIMIT 1"));
        EXPECT_TRUE(query.bindInt(1, number));
        return query.step() == Statement::Step::Row ? query.columnInt64(0).value_or(0) : 0;
    };

    // The allowed number is how many changes go through before the fault strikes. With 1, a
    // renumbering has already changed one row when the next one fails, so the comparison shows a
    // real rollback and not just a write that never began.
    const struct {
        const char* event;
        const char* table;
        int allowed;
        std::function<bool()> write;
    } cases[] = {
        {"UPDATE", "Tracciati", 1, [&] { return renumberFollowUps(m_db, charts(), number).ok(); }},
        {"UPDATE", "ImmaginiAllegate", 1, [&] { return renumberFollowUps(m_db, charts(), number).ok(); }},
        {"UPDATE", "Tracciati", 0, [&] { return deleteTracing(m_db, files(), firstDated()).ok(); }},
        {"DELETE", "Pazienti", 0, [&] { return deleteCase(m_db, files(), number).ok(); }},
    };
    for (const auto& [event, table, allowed, write] : cases) {
        ASSERT_TRUE(injectFault(m_db, QString::fromLatin1(event), QString::fromLatin1(table), allowed));
        EXPECT_FALSE(write()) << event << " " << table;
        EXPECT_EQ(snapshot(), before) << event << " " << table;
        // The fault stays in the database until it is removed, and would otherwise also hit the
        // next case and the deletion at the end.
        ASSERT_TRUE(clearFault(m_db, QString::fromLatin1(table)));
    }
    // The same deletion succeeds once the fault is gone, so the earlier failure came from the
    // fault and not from the data.
    ASSERT_TRUE(deleteCase(m_db, files(), number).ok());
    EXPECT_EQ(tracings(number).size(), 0);
    EXPECT_EQ(images(number).size(), 0);
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);
    EXPECT_EQ(tracings(other).size(), 1);
}

TEST_P(RegistryBrowserTest, ChartFilesMoveWithTheirTracingsAndADeletedTracingTakesItsFilesAlong) {
    // Tracings dated 03-10 (1), 01-05 (2), 07-20 (3), each with the chart files of its ordinal, and a stray file of
    // another case that shares digits with this one.
    const qint64 number = caseWithThreeTracings();
    const QString n = QString::number(number);
    for (int ordinal : {1, 2, 3}) {
        // The name is the ordinal, a hyphen and the patient number. The contents keep the ordinal
        // the file was made with, so after a move it can be seen where a file came from.
        writeChart(QStringLiteral("%1-%2.GGB").arg(ordinal).arg(n), "radial " + QByteArray::number(ordinal));
        writeChart(QStringLiteral("%1-%2.GGV").arg(ordinal).arg(n), "group " + QByteArray::number(ordinal));
    }
    // For a patient number 7 this would be "1-17.GGB", a file of patient 17. It must survive both
    // the renumbering and the deletions, which therefore have to match the whole number and not
    // its last digits.
    writeChart(QStringLiteral("1-1%1.GGB").arg(n), "another case");
    // Fills one of the two path columns and leaves the other null, to tell apart updating a stored
    // path and inventing one.
    exec(QStringLiteral("UPDATE Tracciati SET fileGrafoBase = 'x' WHERE NumeroPaziente = ?1"), {number});

    // By date the first two trade places: so do their files, and the stored paths follow the names.
    ASSERT_TRUE(renumberFollowUps(m_db, charts(), number).ok());
    EXPECT_EQ(
        chartFiles(),
        sorted(QStringList{QStringLiteral("1-%1.GGB=radial 2").arg(n), QStringLiteral("1-%1.GGV=group 2").arg(n),
                           QStringLiteral("1-1%1.GGB=another case").arg(n), QStringLiteral("2-%1.GGB=radial 1").arg(n),
                           QStringLiteral("2-%1.GGV=group 1").arg(n), QStringLiteral("3-%1.GGB=radial 3").arg(n),
                           QStringLiteral("3-%1.GGV=group 3").arg(n)}));
    Statement paths = m_db.prepare(QStringLiteral(
        "SELECT fileGrafoBase, fileGrafoVenn FROM Tracciati WHERE NumeroPaziente = ?1 AND OrdinaleFollowup = 2"));
    ASSERT_TRUE(paths.bindInt(1, number));
    ASSERT_EQ(paths.step(), Statement::Step::Row);
    // The stored path is complete and uses the separators of the platform, so it is compared in
    // that form and not with Qt's forward slashes.
    EXPECT_EQ(paths.columnText(0), QDir::toNativeSeparators(chartFile(QStringLiteral("2-%1.GGB").arg(n))));
    EXPECT_TRUE(paths.isNull(1)); // no path was stored: none is made up

    // Deleting the tracing of 01-05 (now 1) takes its files; the others move up with their tracings.
    Statement first = m_db.prepare(QStringLiteral("SELECT ID FROM Tracciati WHERE DataTracciato = '2024-01-05'"));
    ASSERT_EQ(first.step(), Statement::Step::Row);
    // The tracing of 10 March goes from 2 to 1 and that of 20 July from 3 to 2, so "radial 3" is
    // expected under ordinal 2 and no file with ordinal 3 remains.
    ASSERT_EQ(*deleteTracing(m_db, files(), first.columnInt64(0).value_or(0)), TracingDeletion::Deleted);
    EXPECT_EQ(
        chartFiles(),
        sorted(QStringList{QStringLiteral("1-%1.GGB=radial 1").arg(n), QStringLiteral("1-%1.GGV=group 1").arg(n),
                           QStringLiteral("1-1%1.GGB=another case").arg(n), QStringLiteral("2-%1.GGB=radial 3").arg(n),
                           QStringLiteral("2-%1.GGV=group 3").arg(n)}));

    // A deleted case takes every file of its own, and none of another case.
    ASSERT_TRUE(deleteCase(m_db, files(), number).ok());
    EXPECT_EQ(chartFiles(), QStringList{QStringLiteral("1-1%1.GGB=another case").arg(n)});
}

TEST_P(RegistryBrowserTest, AFailedRenumberingLeavesRowsAndChartFilesAsTheyWere) {
    const qint64 number = caseWithThreeTracings();
    const QString n = QString::number(number);
    for (int ordinal : {1, 2, 3}) {
        writeChart(QStringLiteral("%1-%2.GGB").arg(ordinal).arg(n), "radial " + QByteArray::number(ordinal));
    }
    const QStringList files = chartFiles();
    const auto before = tracings(number);

    // The database fails after the files were moved (the images come last) ...
    ASSERT_TRUE(injectFault(m_db, QStringLiteral("UPDATE"), QStringLiteral("ImmaginiAllegate"), 1));
    // A rollback brings back the rows but not the files, which are outside the database. The
    // renumbering has to move them back itself, and that is why rows and files are compared
    // separately.
    EXPECT_FALSE(renumberFollowUps(m_db, charts(), number).ok());
    EXPECT_EQ(tracings(number), before);
    EXPECT_EQ(chartFiles(), files);
    ASSERT_TRUE(clearFault(m_db, QStringLiteral("ImmaginiAllegate")));

    // ... or the commit fails once the files have moved (a deferred constraint broken by the renumbering; made with
    // the file engine's triggers) ...
    if (!onServer()) {
        // SQLite enforces foreign keys just for connections that switch them on; without this the
        // guard table would accept any value and the commit would succeed.
        ASSERT_TRUE(m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        // The value 42 refers to a row that does not exist in the empty table Nothing. Because the
        // constraint is deferred, the updates of the tracings all go through and the violation
        // comes up at the commit, the last point at which a renumbering can fail.
        exec(QStringLiteral("CREATE TABLE Nothing (id INTEGER PRIMARY KEY); "
                            "CREATE TABLE guard (x INTEGER REFERENCES Nothing(id) DEFERRABLE INITIALLY DEFERRED); "
                            "CREATE TRIGGER late AFTER UPDATE ON Tracciati BEGIN INSERT INTO guard VALUES (42); END"));
        EXPECT_FALSE(renumberFollowUps(m_db, charts(), number).ok());
        EXPECT_EQ(tracings(number), before);
        EXPECT_EQ(chartFiles(), files);
        // Without its trigger the guard no longer interferes, so the next failure can come from
        // the files alone.
        exec(QStringLiteral("DROP TRIGGER late"));
    }

    // ... or the second file cannot be set aside (a folder stands at its name): the first goes back.
    ASSERT_TRUE(QDir(charts()).mkpath(QStringLiteral("2-%1.GGB.renumbering/x").arg(n)));
    EXPECT_FALSE(renumberFollowUps(m_db, charts(), number).ok());
    EXPECT_EQ(tracings(number), before);
    EXPECT_EQ(chartFiles(), files);
}

TEST_P(RegistryBrowserTest, AnUnregisteredFollowUpIsDiscardedAndTheVisitsKeepTheirOrdinals) {
    const qint64 number = caseWithThreeTracings();
    // Puts the ordinals in order of date first. The state kept in before is then one that a
    // further renumbering leaves alone, and any difference after the discard comes from the
    // discard itself.
    ASSERT_TRUE(renumberFollowUps(m_db, charts(), number).ok());
    const auto before = tracings(number);
    const auto plan = planFollowUp(m_db, number);
    ASSERT_TRUE(plan.ok() && plan->has_value());
    const Result<NewFollowUp> created = createFollowUp(m_db, number, **plan);
    ASSERT_TRUE(created.ok());

    const Result<bool> discarded = discardUnregisteredFollowUp(m_db, files(), created->tracingId);
    ASSERT_TRUE(discarded.ok()) << discarded.error().toStdString();
    // True means that the follow-up was removed. A follow-up that has to stay gives a successful
    // result with false, as the two cases below show.
    EXPECT_TRUE(*discarded);
    EXPECT_EQ(tracings(number), before);
    expectImagesWithTheirTracings(number);

    // A follow-up registered meanwhile (it has its date) stays, and so does the only tracing of a case.
    const Result<NewFollowUp> dated = createFollowUp(m_db, number, **planFollowUp(m_db, number));
    exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-09-01' WHERE ID = ?1"), {dated->tracingId});
    EXPECT_FALSE(*discardUnregisteredFollowUp(m_db, files(), dated->tracingId));
    const qint64 single = addCase(QStringLiteral("Bianchi"));
    Statement only = m_db.prepare(QStringLiteral("SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1"));
    ASSERT_TRUE(only.bindInt(1, single));
    ASSERT_EQ(only.step(), Statement::Step::Row);
    EXPECT_FALSE(*discardUnregisteredFollowUp(m_db, files(), only.columnInt64(0).value_or(0)));
    EXPECT_EQ(tracings(single).size(), 1);
}

TEST_P(RegistryBrowserTest, AnEarlierRegistryGetsTheFoldedSurnameColumnAndItsCasesAreFound) {
    addCase(QStringLiteral("Èrcoli"));
    // The case list as an earlier version made it: every column but the folded surname.
    QStringList earlier;
    for (const QString& column : m_db.columnNames(QStringLiteral("Pazienti")).value_or(QStringList())) {
        if (column != QStringLiteral("CognomeRicerca")) {
            earlier << Database::quoteIdentifier(column);
        }
    }
    // Guards against a failed reading of the names, which gives an empty list and would make the
    // statement below meaningless.
    ASSERT_GT(earlier.size(), 20);
    // A table made from a query takes over columns and rows but not the primary key or the
    // automatic numbering. The rows added later therefore bring their own ID.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TABLE Earlier AS SELECT %1 FROM Pazienti; DROP TABLE Pazienti; "
                                         "ALTER TABLE Earlier RENAME TO Pazienti")
                              .arg(earlier.join(QStringLiteral(", ")))))
        << m_db.lastError().toStdString();
    exec(QStringLiteral("INSERT INTO Pazienti (ID, NumeroPaziente, CognomeInChiaro) VALUES (1007, 7, 'ÈRBA')"));

    // Adds the missing column and fills it for the rows already there, both the registered case
    // and the one inserted by hand.
    ASSERT_TRUE(ensureSurnameSearchKeys(m_db).ok());
    // ÈRBA has no registration moment and comes after Èrcoli, which has one.
    EXPECT_EQ(search(QStringLiteral("èr")), (QStringList{"Èrcoli", "ÈRBA"}));
    // A row written later by another program, without the folded surname, is filled at the next start.
    exec(QStringLiteral("INSERT INTO Pazienti (ID, NumeroPaziente, CognomeInChiaro) VALUES (1008, 8, 'Èrica')"));
    // The column exists by now, so this call shows that rows without a folded surname are filled
    // even when there is no column left to add.
    ASSERT_TRUE(ensureSurnameSearchKeys(m_db).ok());
    EXPECT_EQ(search(QStringLiteral("ÈRI")), QStringList{"Èrica"});
}

// Tests written with TEST_P run just when they are instantiated with parameters; this line does so
// for the whole fixture. onServer() tells a test which engine it is on, as in the part that needs
// SQLite's triggers.
QO_ON_BOTH_ENGINES(RegistryBrowserTest);

} // namespace
