// The registry schema: tables and columns, factory weights, the indexes the registry list relies on, making new
// files, the file check, and what the file on disk shows.
#include "db/Database.h"
#include "db/DatabaseFactory.h"
#include "registry/RegistryBrowser.h"
#include "registry/store/RegistryCheck.h"
#include "registry/tables/PatientTable.h"
#include "support/DbTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Builds a new registry for each test and checks it through raw SQL, the browser's list model, the
// file check and the bytes on disk. SetUp keeps both the connection string and an open connection.
// Tests that only query use the open connection, while those that read, replace or damage the file
// close it first and then work by path or connection string. Rows come from addPatient or from SQL
// in the test, and queryPlan lets a test check how a query is run as well as what it returns.
class RegistrySchemaTest : public RegistryFolder {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a registry that
    // did not open.
    void SetUp() override {
        m_connection = makeRegistry();
        ASSERT_TRUE(m_db.openConnectionString(m_connection)) << m_db.lastError().toStdString();
    }

    // The detail lines of the engine's plan for a query, with the values bound before the plan is made.
    QString queryPlan(const QString& sql, const QVariantList& values) {
        // The prefix leaves the parameter numbers as they are, so the list bound for the real
        // query fits here too. The check is an EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        Statement plan = m_db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        EXPECT_TRUE(plan.bindAll(values)) << plan.errorText().toStdString();
        QStringList details;
        // The loop ends on the first result that is not a row, so a statement that fails at once
        // gives an empty string, and the callers' checks for an index name then fail.
        while (plan.step() == Statement::Step::Row) {
            details << plan.columnText("detail").value_or(QString());
        }
        return details.join(u'\n');
    }

    // Fills the search column from the surname through surnameSearchKey, as the browser's search
    // goes by that column and not by the readable surname. A failed ASSERT leaves only this
    // helper; the calling test carries on.
    void addPatient(qint64 number, const QString& surname, const QString& registered) {
        Statement insert = m_db.prepare(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, CognomeInChiaro, "
                                                       "CognomeRicerca, DataRegistrazione) VALUES (?1, ?2, ?3, ?4)"));
        ASSERT_TRUE(insert.bindAll({number, surname, surnameSearchKey(surname), registered}));
        ASSERT_TRUE(insert.run());
    }

    // Outlives m_db.close(), so a test can still hand the same file and password to the file
    // check.
    QString m_connection;
    Database m_db;
};

TEST_F(RegistrySchemaTest, EveryColumnOfTheFourTablesIsThereUnderAnyCase) {
    // Some names appear twice in different case, such as DataDiNascita and dataDiNascita. The
    // engine ignores ASCII case in column names, so both must lead to one column.
    const std::pair<const char*, const char*> tables[] = {
        {"Pazienti",
         "ID NumeroPaziente CodicePaziente Cognome CognomeInChiaro Nome DataDiNascita EtàPaziente DataRegistrazione "
         "DataPrimaIntervista DataPrimaDiagnosiEndometriosi MedicoIntervista CasoControllo Familiarità Infertilità p g "
         "a e Annotazioni CampoGUID CodiceCliente DataUltimoAggiornamento dataDiNascita dataRegistrazione "
         "dataPrimaIntervista dataUltimoAggiornamento Codicepaziente"},
        {"Tracciati",
         "ID NumeroPaziente OrdinaleFollowup CodicePaziente EtàPaziente CasoControllo CampoGUID "
         "DataUltimoAggiornamento DataTracciato CodiceCliente QO LivelloQO DOLTOTALE LDDTOTALE SPATOTALE GINTOTALE "
         "ISTOTALE IDM IDP DRS RapportiSessuali IDMIDPDRS CDDPulsante CDDTrafittivo CDDCrampiforme CDDBruciore "
         "CDDPesantezza CDDGonfiore CDD LDDAttivitàFisica LDDAttivitàIntellettiva LDDLimitazioneDelSonno LDD "
         "SPAAlterazioniAlvoSincronoCiclo SPAAlterazioniAlvoStitichezzaDiarrea SPAAlterazioniAlvoTenesmo "
         "SPAAlterazioniAlvoStitichezza SPAAlterazioniAlvoDiarrea SPAAlterazioniAlvoEmatochezia "
         "SPAAlterazioniUrinarieSincronoCiclo SPAAlterazioniUrinarieStranguria SPAAlterazioniUrinarieTenesmoVescicale "
         "SPAAlterazioniUrinariePollacchiuria SPAAlterazioniUrinarieDisuria SPAMalDiTestaSincronoCiclo SPAMalDiTesta "
         "SPAMalDiTestaCefalea SPAMalDiTestaEmicrania SPAMalDiTestaGrappolo SPA VMUteroFisso VMCistiOvarica "
         "VMDouglasCompromesso VMNoduloVaginale VMDorabilitàPelvica VM ISCA125fatto ISECOFatto ISCA199Fatto ISRMNFatto "
         "ISTCFatto ISCOLONSCOPIAFatto ISCA125Risultato ISECORisultato ISCA199Risultato ISRMNRisultato ISTCRisultato "
         "ISCOLONSCOPIARisultato IS VMIS fileGrafoBase fileGrafoVenn GrafoBase GrafoVenn DataChirurgia "
         "AssenzaEndometriosi PresenzaEndometriosi EndometriosiPeritoneale EndometriosiOvarica EndometriosiProfonda "
         "PresenzaDiAderenze ConfermaAssenzaEndometriosi ConfermaEndometriosiPeritoneale ConfermaEndometriosiOvarica "
         "ConfermaEndometriosiProfonda NoteChirurgia DettagliIntervento TipoIntervento ASRM DataASRM ASRMstadiazione "
         "Codicepaziente TrattamentoChirugico TipoTrattamentoChirurgico NotePreChirurgia TipoProgestinico "
         "PeriodoProgestinico PeriodoAnaloghi PeriodoDIU PeriodoAntidolorifici PeriodoAnticoagulanti "
         "PeriodoAntiaderenze ListaTrattamentiEffettuati ListaTrattamentiConsigliati ListaDiagnostica "
         "OrdinaleFollowUp Ordinalefollowup datatracciato"},
        {"PesiIndicatori", "ID Sezione Indicatore Peso PesoFactory"},
        {"ImmaginiAllegate", "ID NumeroPaziente OrdinaleTracciato OrdinaleImmagine PathImmagine"},
    };
    // Adjacent literals are joined before the split, so each piece except the last must end in a
    // space. Without it the last name of one line and the first of the next would merge into one
    // unknown column.
    for (const auto& [table, columns] : tables) {
        for (const QString& column : QString::fromUtf8(columns).split(u' ')) {
            // EXPECT lets one run report all the missing columns instead of stopping at the first.
            EXPECT_TRUE(m_db.columnName(QString::fromUtf8(table), column)) << table << "." << column.toStdString();
        }
    }
    // The one list of the registry's tables is the schema script's, in its order; the tables the upgrades add may
    // be missing from an older registry, which is still one.
    EXPECT_EQ(registryTableNames(),
              (QStringList{QStringLiteral("Pazienti"), QStringLiteral("Tracciati"), QStringLiteral("PesiIndicatori"),
                           QStringLiteral("ImmaginiAllegate"), QStringLiteral("QuestionariDolore"),
                           QStringLiteral("RegistroModifiche")}));
    // The required tables are the first four of the full list; the last two are the ones an older
    // registry may lack.
    EXPECT_EQ(requiredRegistryTableNames(),
              (QStringList{QStringLiteral("Pazienti"), QStringLiteral("Tracciati"), QStringLiteral("PesiIndicatori"),
                           QStringLiteral("ImmaginiAllegate")}));

    // ID numbers itself and is never reused after a deletion.
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente) VALUES (1); DELETE FROM Tracciati; "
                                         "INSERT INTO Tracciati (NumeroPaziente) VALUES (1)")));
    // The first row took ID 1 and was deleted. A plain integer key would start again at 1 in the
    // empty table, so 2 shows that used numbers are remembered.
    EXPECT_EQ(m_db.lastInsertRowId(), 2);
    // "IS" is a keyword of the engine: the column is reached in quotes.
    EXPECT_TRUE(m_db.exec(QStringLiteral("UPDATE Tracciati SET \"IS\" = -15")));
}

TEST_F(RegistrySchemaTest, FactoryWeightsHoldOneRowPerKeyWithItsDefault) {
    // The weight keys in the order they are loaded, with their defaults.
    const std::pair<const char*, double> expected[] = {
        {"pIDM", 1},
        {"pIDP", 1},
        {"pDRS", 1},
        {"pIDMIDPDRS", 2},
        {"pCDD", 2},
        {"pCostante", 1},
        {"pPulsante", 1},
        {"pTrafittivo", 1.5},
        {"pCrampiforme", 1.5},
        {"pBruciore", 1},
        {"pPesantezza", 1},
        {"pgonfiore", 1},
        {"pLDD", 1},
        {"pLimitazioneFisica", 1.5},
        {"pLimitazioneSonno", 1},
        {"pLimitazioneIntellettiva", 1},
        {"pSPA", 1},
        {"pAlterazioniAlvoSincronoCiclo", 1},
        {"pAlterazioniAlvoStitichezzaDiarrea", 1},
        {"pAlterazioniAlvoTenesmo", 1},
        {"pAlterazioniAlvoStitichezza", 1},
        {"pAlterazioniAlvoDiarrea", 1},
        {"pAlterazioniAlvoEmatochezia", 1},
        {"pAlterazioniUrinarie", 1},
        {"pAlterazioniUrinarieSincronoCiclo", 1},
        {"pAlterazioniUrinarieStranguria", 1},
        {"pAlterazioniUrinarieTenesmoVescicale", 1},
        {"pAlterazioniUrinariePollacchiuria", 1},
        {"pAlterazioniUrinarieDisuria", 1},
        {"pMalDiTesta", 1},
        {"pMalDiTestaSincronoCiclo", 1},
        {"pVMIS", 1},
        {"pVM", 1},
        {"pVMUteroFisso", 1},
        {"pVMCistiOvarica", 1},
        {"pVMDouglas", 1},
        {"pVMNoduloVaginale", 1},
        {"pVMDolorabilitàPelvica", 1},
        {"pIS", 1},
        {"pISCA125", 1},
        {"pISCA199", 1},
        {"pISEco", 1},
        {"pISRMN", 1},
        {"pISTC", 1},
        {"pISColonscopia", 1},
    };
    // The expected list is walked in step with the rows, so a key out of place fails just like a
    // missing one. This order makes ID the load order.
    Statement rows = m_db.prepare(QStringLiteral("SELECT * FROM PesiIndicatori ORDER BY ID"));
    for (const auto& [key, weight] : expected) {
        // Stops at the first missing row, as the column reads below need a current row.
        ASSERT_EQ(rows.step(), Statement::Step::Row) << key;
        EXPECT_EQ(rows.columnText("Indicatore"), QString::fromUtf8(key));
        // Exact comparison of doubles is fine here, because 1, 1.5 and 2 have exact binary forms.
        EXPECT_EQ(rows.columnDouble("Peso"), weight) << key;
        EXPECT_EQ(rows.columnDouble("PesoFactory"), weight) << key;
        // NULL becomes an empty string, so a missing section name fails in the same way as a blank
        // one.
        EXPECT_FALSE(rows.columnText("Sezione").value_or(QString()).trimmed().isEmpty()) << key;
    }
    // After the last expected key the table must be at its end: an extra row or an error would
    // give another result.
    EXPECT_EQ(rows.step(), Statement::Step::Done);
}

TEST_F(RegistrySchemaTest, BrowsersSurnameSearchUsesItsIndexWithBoundValues) {
    // Rossi and ROSSINI begin with the fragment in different case; Rosa shares only its first
    // three letters and Bianchi none, so two rows must match.
    addPatient(1, QStringLiteral("Rossi"), QStringLiteral("2024-01-01T10:00:00"));
    addPatient(2, QStringLiteral("ROSSINI"), QStringLiteral("2024-02-01T10:00:00"));
    addPatient(3, QStringLiteral("Bianchi"), QStringLiteral("2024-03-01T10:00:00"));
    addPatient(4, QStringLiteral("Rosa"), QStringLiteral("2024-04-01T10:00:00"));

    // The queries the registry browser runs for the fragment, as it runs them.
    PatientListModel search(m_db);
    // The spaces around the fragment must be dropped for any surname to match.
    ASSERT_TRUE(search.select(QStringLiteral(" ross "), PatientFilter::None, QDate(2024, 5, 1)))
        << search.lastError().toStdString();
    // The page query takes the same values as the count query plus one more at the end, here 0.
    const std::pair<QString, QVariantList> queries[] = {
        {search.countQuery(), search.boundValues()},
        {search.pageQuery(), search.boundValues() + QVariantList{0}},
    };
    for (const auto& [sql, values] : queries) {
        EXPECT_FALSE(sql.contains(QLatin1String("ross"), Qt::CaseInsensitive)) << "the fragment is bound";
        const QString plan = queryPlan(sql, values);
        // The text starts at INDEX so that it matches both USING INDEX and USING COVERING INDEX in
        // the plan.
        EXPECT_TRUE(plan.contains(QLatin1String("INDEX IX_Pazienti_CognomeRicerca"))) << plan.toStdString();
        // A plan can name the index and still read it from end to end, which the engine reports as
        // SCAN. A lookup by range is reported as SEARCH.
        EXPECT_FALSE(plan.contains(QRegularExpression(QStringLiteral("\\bSCAN\\b")))) << plan.toStdString();
    }
    // Fatal, because the next check reads rows 0 and 1.
    ASSERT_EQ(search.totalRows(), 2);
    // Patient 2 was registered in February and patient 1 in January, so 2 comes first.
    EXPECT_EQ((QList<qint64>{search.patientNumber(0), search.patientNumber(1)}), (QList<qint64>{2, 1}))
        << "prefix match without regard to case, newest first";
}

TEST_F(RegistrySchemaTest, TracingsOfACaseComeByDateFromTheIndex) {
    // One index has to serve both the filter on the patient and the order by date.
    const QString plan = queryPlan(
        QStringLiteral("SELECT * FROM Tracciati WHERE NumeroPaziente = ?1 ORDER BY DataTracciato ASC"), {154});
    EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX IX_Tracciati_Paziente_Data"))) << plan.toStdString();
    // The engine names a temporary B-tree when it must sort the rows itself; its absence shows
    // that they leave the index already in date order.
    EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();

    // The rows go in out of date order, so insertion order cannot pass for sorting. Patient 155
    // has the earliest date and would add a fourth ordinal if the filter let it through.
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, DataTracciato) "
                                         "VALUES (154, 1, '2024-05-02'), (154, 2, NULL), (154, 3, '2023-11-30'), "
                                         "(155, 1, '2020-01-01')")));
    Statement tracings =
        m_db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE NumeroPaziente = ?1 ORDER BY DataTracciato ASC"));
    ASSERT_TRUE(tracings.bindInt(1, 154));
    QList<int> ordinals;
    while (tracings.step() == Statement::Step::Row) {
        // The column is asked for in lower case, unlike in the INSERT. A missing value would give
        // 0, which is not among the expected ordinals.
        ordinals << tracings.columnInt("ordinalefollowup").value_or(0);
    }
    // The engine sorts NULL before any text, and dates written year first sort by time as text:
    // NULL, 2023-11-30, 2024-05-02 gives 2, 3, 1.
    EXPECT_EQ(ordinals, (QList<int>{2, 3, 1})) << "rows without a date come first";
}

TEST_F(RegistrySchemaTest, TheFileOnDiskShowsNothingOfWhatItStores) {
    addPatient(1, QStringLiteral("Zanzibarovic"), QStringLiteral("2024-01-01T10:00:00"));
    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE Pazienti SET Annotazioni = 'dismenorrea severa'")));
    m_db.close();

    QByteArray everything;
    // Takes in all the files of the folder, hidden ones too, so a journal left beside the registry
    // would be searched as well.
    for (const QFileInfo& file : QDir(m_dir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
        everything += readFile(file.filePath());
    }
    // Without a minimum size, an empty or unread file would pass the search below.
    ASSERT_GT(everything.size(), 4096);
    // The search minds case, hence two spellings of the surname. The rest covers a note, a column
    // name, the schema's SQL and the header that opens an unenciphered SQLite file.
    for (const char* plain :
         {"Zanzibarovic", "zanzibarovic", "dismenorrea", "CognomeInChiaro", "CREATE TABLE", "SQLite format 3"}) {
        EXPECT_FALSE(everything.contains(plain)) << plain;
    }
}

TEST_F(RegistrySchemaTest, NewFilesAreMadeWholeAndNeverOverAnExistingOne) {
    m_db.close();
    const QString target = path(QStringLiteral("qo.cvd"));
    // Kept to show that the refused call leaves the existing file the same byte for byte.
    const QByteArray before = readFile(target);

    Status status = createRegistryDatabase(target, kTestPassword);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.error().contains(target));
    EXPECT_EQ(readFile(target), before);

    // Another password and another schema show that the old file is replaced as a whole: X must be
    // there and Pazienti gone.
    status = createDatabaseFromScript(target, QStringLiteral("altra"), QStringLiteral("CREATE TABLE X (a)"),
                                      ExistingFile::Replace);
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    Database db;
    ASSERT_TRUE(db.open(target, QStringLiteral("altra")));
    EXPECT_TRUE(db.tableName(QStringLiteral("X")));
    EXPECT_FALSE(db.tableName(QStringLiteral("Pazienti")));
    db.close();

    const QString broken = path(QStringLiteral("broken.cvd"));
    // The first statement is valid and the second is not, so the script fails when a table could
    // already have been made.
    EXPECT_FALSE(createDatabaseFromScript(broken, kTestPassword, QStringLiteral("CREATE TABLE Y (a); NONSENSE")).ok());
    EXPECT_FALSE(createRegistryDatabase(path(QStringLiteral("plain.cvd")), QString()).ok()) << "never unenciphered";
    EXPECT_FALSE(createRegistryDatabase(path(QStringLiteral("no/such/folder/qo.cvd")), kTestPassword).ok());
    EXPECT_FALSE(createDatabaseFromScriptFile(broken, kTestPassword, path(QStringLiteral("missing.sql"))).ok());

    // Only the finished target remains: no half-made file and no staging file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("qo.cvd")});

    // Written only after the folder listing above, which would otherwise show this script as a
    // second file.
    const QString script = path(QStringLiteral("schema.sql"));
    writeFile(script, registrySchemaScript().toUtf8());
    status = createDatabaseFromScriptFile(path(QStringLiteral("copy.cvd")), kTestPassword, script);
    EXPECT_TRUE(status.ok()) << status.error().toStdString();
}

TEST_F(RegistrySchemaTest, CheckReportsCountsOrWhyTheFileIsNotSound) {
    addPatient(1, QStringLiteral("Rossi"), QStringLiteral("2024-01-01T10:00:00"));
    m_db.close();
    const QString pictures = path(QStringLiteral("immagini"));

    // Every table of the schema is counted, the questionnaires and the trail included.
    RegistryCheckReport report = checkRegistry(m_connection, pictures);
    // Fatal, because the checks below index into the row counts.
    ASSERT_TRUE(report.sound()) << report.error.toStdString() << report.integrityProblems.join(u'\n').toStdString();
    QStringList counted;
    for (const TableRowCount& count : report.rowCounts) {
        counted << count.table;
    }
    EXPECT_EQ(counted, (QStringList{QStringLiteral("Pazienti"), QStringLiteral("Tracciati"),
                                    QStringLiteral("PesiIndicatori"), QStringLiteral("ImmaginiAllegate"),
                                    QStringLiteral("QuestionariDolore"), QStringLiteral("RegistroModifiche")}));
    EXPECT_EQ(report.rowCounts[0].rows, 1);
    EXPECT_EQ(report.rowCounts[1].rows, 0);
    // One row for each of the 45 weight keys listed in the factory weights test; a new key changes
    // both places.
    EXPECT_EQ(report.rowCounts[2].rows, 45);
    EXPECT_EQ(report.rowCounts[3].rows, 0);

    // The same file with another password must be reported as not opened, with the reason in the
    // error text.
    report = checkRegistry(makeConnectionString(path(QStringLiteral("qo.cvd")), QStringLiteral("sbagliata")), pictures);
    EXPECT_FALSE(report.opened);
    EXPECT_FALSE(report.sound());
    EXPECT_TRUE(report.error.contains(QLatin1String("wrong password")));

    // A file damaged past its first page opens, but the check finds the damage.
    QByteArray bytes = readFile(path(QStringLiteral("qo.cvd")));
    // Makes sure there are at least 4096 bytes past the untouched start for the loop to damage.
    ASSERT_GT(bytes.size(), 8192);
    // Changes one byte in 97 from offset 4096 on. XOR with a nonzero value alters the byte
    // whatever it held, so no step leaves the file as it was.
    for (qsizetype i = 4096; i < bytes.size(); i += 97) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    }
    writeFile(path(QStringLiteral("qo.cvd")), bytes);
    report = checkRegistry(m_connection, pictures);
    EXPECT_FALSE(report.sound());
    // Either outcome is accepted: the file is refused on opening, or it opens and the problems are
    // listed.
    EXPECT_TRUE(!report.opened || !report.integrityProblems.isEmpty());
}

} // namespace
