-- The registry database of QO-TARN: patients, tracings, indicator weights and attached images.
-- Dates are ISO 8601 texts: "yyyy-MM-dd" for a date, "yyyy-MM-ddTHH:mm:ss" for a moment (local time).
-- Yes/no fields are integers, 0 for no and any other value for yes (1 when this program writes them).
-- Column names are compared without regard to case; the column "IS" is a keyword of the engine and must be
-- written in double quotes in SQL.

-- One row per case: the anagraphic and anamnestic chart.
CREATE TABLE Pazienti (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    NumeroPaziente INTEGER,
    CodicePaziente TEXT,
    Cognome TEXT,                          -- the surname enciphered with the text cipher
    CognomeInChiaro TEXT,                  -- the same surname in plain, for display
    CognomeRicerca TEXT,                   -- the plain surname composed and case-folded, for the surname search
    Nome TEXT,
    DataDiNascita TEXT,                    -- date
    EtàPaziente INTEGER,
    DataRegistrazione TEXT,                -- moment
    DataPrimaIntervista TEXT,              -- date
    DataPrimaDiagnosiEndometriosi TEXT,    -- date
    MedicoIntervista TEXT,
    CasoControllo INTEGER,                 -- yes/no
    Familiarità INTEGER,                   -- yes/no
    Infertilità INTEGER,                   -- yes/no
    p INTEGER,
    g INTEGER,
    a INTEGER,
    e INTEGER,
    Annotazioni TEXT,
    CampoGUID TEXT,
    CodiceCliente TEXT,
    DataUltimoAggiornamento TEXT           -- moment
);

-- The patient number is the identity of a case: no two cases share it (a number already in use is replaced at
-- registration). The index also serves the case search by number. The registry list comes newest first.
CREATE UNIQUE INDEX UX_Pazienti_NumeroPaziente ON Pazienti (NumeroPaziente);
CREATE INDEX IX_Pazienti_DataRegistrazione ON Pazienti (DataRegistrazione);
-- The surname prefix search: "CognomeInChiaro LIKE ?" with a pattern ending in "%" uses this index, since the
-- engine's LIKE ignores case and so needs an index that ignores case.
CREATE INDEX IX_Pazienti_CognomeInChiaro ON Pazienti (CognomeInChiaro COLLATE NOCASE);
-- The browser's surname search folds accented letters too, which the engine's LIKE does not: it looks up the
-- range of folded surnames that begin with the folded fragment, and orders them by registration from the index.
CREATE INDEX IX_Pazienti_CognomeRicerca ON Pazienti (CognomeRicerca, DataRegistrazione);

-- One row per tracing: the answers, the group totals and the index of one visit, its charts and the fields of the
-- companion panels.
CREATE TABLE Tracciati (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    -- identity and administration
    NumeroPaziente INTEGER,
    OrdinaleFollowup INTEGER,
    CodicePaziente TEXT,
    EtàPaziente INTEGER,
    CasoControllo INTEGER,                 -- yes/no
    CampoGUID TEXT,
    DataUltimoAggiornamento TEXT,          -- moment
    DataTracciato TEXT,                    -- date; null until the tracing is first registered
    CodiceCliente TEXT,
    -- index and group totals
    QO REAL,
    LivelloQO INTEGER,
    DOLTOTALE REAL,
    LDDTOTALE REAL,
    SPATOTALE REAL,
    GINTOTALE REAL,
    ISTOTALE REAL,
    -- pain intensity
    IDM INTEGER,
    IDP INTEGER,
    DRS INTEGER,
    RapportiSessuali INTEGER,              -- yes/no
    IDMIDPDRS REAL,
    -- pain character
    CDDPulsante INTEGER,
    CDDTrafittivo INTEGER,
    CDDCrampiforme INTEGER,
    CDDBruciore INTEGER,
    CDDPesantezza INTEGER,
    CDDGonfiore INTEGER,
    CDD REAL,
    -- limitations
    LDDAttivitàFisica INTEGER,
    LDDAttivitàIntellettiva INTEGER,
    LDDLimitazioneDelSonno INTEGER,
    LDD REAL,
    -- associated symptoms
    SPAAlterazioniAlvoSincronoCiclo INTEGER,        -- yes/no
    SPAAlterazioniAlvoStitichezzaDiarrea INTEGER,
    SPAAlterazioniAlvoTenesmo INTEGER,
    SPAAlterazioniAlvoStitichezza INTEGER,
    SPAAlterazioniAlvoDiarrea INTEGER,
    SPAAlterazioniAlvoEmatochezia INTEGER,
    SPAAlterazioniUrinarieSincronoCiclo INTEGER,    -- yes/no
    SPAAlterazioniUrinarieStranguria INTEGER,
    SPAAlterazioniUrinarieTenesmoVescicale INTEGER,
    SPAAlterazioniUrinariePollacchiuria INTEGER,
    SPAAlterazioniUrinarieDisuria INTEGER,
    SPAMalDiTestaSincronoCiclo INTEGER,             -- yes/no
    SPAMalDiTesta INTEGER,
    SPAMalDiTestaCefalea INTEGER,                   -- yes/no
    SPAMalDiTestaEmicrania INTEGER,                 -- yes/no
    SPAMalDiTestaGrappolo INTEGER,                  -- yes/no
    SPA REAL,
    -- medical visit
    VMUteroFisso INTEGER,
    VMCistiOvarica INTEGER,
    VMDouglasCompromesso INTEGER,
    VMNoduloVaginale INTEGER,
    VMDorabilitàPelvica INTEGER,
    VM REAL,
    -- instrumental exams: done and positive, yes/no each
    ISCA125fatto INTEGER,
    ISECOFatto INTEGER,
    ISCA199Fatto INTEGER,
    ISRMNFatto INTEGER,
    ISTCFatto INTEGER,
    ISCOLONSCOPIAFatto INTEGER,
    ISCA125Risultato INTEGER,
    ISECORisultato INTEGER,
    ISCA199Risultato INTEGER,
    ISRMNRisultato INTEGER,
    ISTCRisultato INTEGER,
    ISCOLONSCOPIARisultato INTEGER,
    "IS" REAL,
    VMIS REAL,
    -- charts
    fileGrafoBase TEXT,
    fileGrafoVenn TEXT,
    GrafoBase BLOB,
    GrafoVenn BLOB,
    -- surgery
    DataChirurgia TEXT,                    -- date
    AssenzaEndometriosi INTEGER,           -- yes/no
    PresenzaEndometriosi INTEGER,          -- yes/no
    EndometriosiPeritoneale INTEGER,       -- yes/no
    EndometriosiOvarica INTEGER,           -- yes/no
    EndometriosiProfonda INTEGER,          -- yes/no
    PresenzaDiAderenze INTEGER,            -- yes/no
    ConfermaAssenzaEndometriosi TEXT,
    ConfermaEndometriosiPeritoneale TEXT,
    ConfermaEndometriosiOvarica TEXT,
    ConfermaEndometriosiProfonda TEXT,
    NoteChirurgia TEXT,
    DettagliIntervento TEXT,
    TipoIntervento TEXT,
    -- rASRM staging
    ASRM REAL,
    DataASRM TEXT,                         -- date
    ASRMstadiazione TEXT,
    ASRMcelle TEXT,                        -- the cells chosen in the matrix, e.g. "LB44(0) LB77(1)"
    ASRMendometriosi REAL,                 -- the subtotal of the peritoneum and ovary rows
    -- treatments
    TrattamentoChirugico INTEGER,          -- yes/no
    TipoTrattamentoChirurgico TEXT,
    NotePreChirurgia TEXT,
    TipoProgestinico TEXT,
    PeriodoProgestinico TEXT,
    PeriodoAnaloghi TEXT,
    PeriodoDIU TEXT,
    PeriodoAntidolorifici TEXT,
    PeriodoAnticoagulanti TEXT,
    PeriodoAntiaderenze TEXT,
    ListaTrattamentiEffettuati TEXT,       -- selection flags "1|0|..."
    ListaTrattamentiConsigliati TEXT,      -- selection flags
    ListaDiagnostica TEXT                  -- selection flags
);

-- A case's tracings in date order, and a tracing by case and ordinal.
CREATE INDEX IX_Tracciati_Paziente_Data ON Tracciati (NumeroPaziente, DataTracciato);
CREATE INDEX IX_Tracciati_Paziente_Ordinale ON Tracciati (NumeroPaziente, OrdinaleFollowup);

-- The indicator weights, one row per weight key.
CREATE TABLE PesiIndicatori (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Sezione TEXT,
    Indicatore TEXT,
    Peso REAL,
    PesoFactory REAL
);

-- Still images attached to a tracing (case number and follow-up ordinal).
CREATE TABLE ImmaginiAllegate (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    NumeroPaziente INTEGER,
    OrdinaleTracciato INTEGER,
    OrdinaleImmagine INTEGER,
    PathImmagine TEXT
);

CREATE INDEX IX_ImmaginiAllegate_Tracciato ON ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato);

-- The pain classification questionnaire kept with a tracing (frmDoloreENG), one row per tracing. It names its
-- tracing by the row's ID, which renumbering never changes; deleting the tracing deletes it (TracingTable).
CREATE TABLE QuestionariDolore (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    IDTracciato INTEGER NOT NULL UNIQUE,   -- Tracciati.ID
    NumeroPaziente INTEGER,
    DataQuestionario TEXT,                 -- date
    VAS INTEGER,                           -- present pain intensity, 0..10
    IPE INTEGER,                           -- overall intensity, 0..5
    GrigliaPRI TEXT,                       -- the rating grid: per descriptor 0 none, 1 mild, 2 high, 3 severe, "0|2|..."
    Dismenorrea TEXT,                      -- the Biberoglu and Behrman choices as shown ("Severe" ... "N/A")
    DispareuniaProfonda TEXT,
    DoloreNonMestruale TEXT,
    Punteggio INTEGER                      -- the score
);


-- The audit trail: one row per inserted, updated or deleted row of Pazienti, Tracciati, ImmaginiAllegate and
-- PesiIndicatori, written in the transaction of the change. Rows are only ever added; a case's history outlives it.
CREATE TABLE RegistroModifiche (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Momento TEXT,                          -- moment of the change
    Postazione TEXT,                       -- the host name of the workstation
    UtenteSistema TEXT,                    -- the operating system's user
    RuoloDatabase TEXT,                    -- the database role (empty on the file engine)
    Tabella TEXT,
    IDRiga INTEGER,                        -- the ID of the row changed
    Operazione TEXT,                       -- insert, update or delete
    NumeroPaziente INTEGER,                -- the case of the row, where it has one
    Campi TEXT                             -- the changed fields, JSON: {"Colonna":[old,new],...}
);

CREATE INDEX IX_RegistroModifiche_Paziente ON RegistroModifiche (NumeroPaziente);
CREATE INDEX IX_RegistroModifiche_Momento ON RegistroModifiche (Momento);

-- The factory weights of the base model, in the order the weights are loaded.
INSERT INTO PesiIndicatori (Sezione, Indicatore, Peso, PesoFactory) VALUES
    ('Intensità del dolore', 'pIDM', 1, 1),
    ('Intensità del dolore', 'pIDP', 1, 1),
    ('Intensità del dolore', 'pDRS', 1, 1),
    ('Indice QO', 'pIDMIDPDRS', 2, 2),
    ('Indice QO', 'pCDD', 2, 2),
    ('Caratterizzazione del dolore', 'pCostante', 1, 1),
    ('Caratterizzazione del dolore', 'pPulsante', 1, 1),
    ('Caratterizzazione del dolore', 'pTrafittivo', 1.5, 1.5),
    ('Caratterizzazione del dolore', 'pCrampiforme', 1.5, 1.5),
    ('Caratterizzazione del dolore', 'pBruciore', 1, 1),
    ('Caratterizzazione del dolore', 'pPesantezza', 1, 1),
    ('Caratterizzazione del dolore', 'pgonfiore', 1, 1),
    ('Indice QO', 'pLDD', 1, 1),
    ('Limitazioni da dolore', 'pLimitazioneFisica', 1.5, 1.5),
    ('Limitazioni da dolore', 'pLimitazioneSonno', 1, 1),
    ('Limitazioni da dolore', 'pLimitazioneIntellettiva', 1, 1),
    ('Indice QO', 'pSPA', 1, 1),
    ('Alterazioni alvo', 'pAlterazioniAlvoSincronoCiclo', 1, 1),
    ('Alterazioni alvo', 'pAlterazioniAlvoStitichezzaDiarrea', 1, 1),
    ('Alterazioni alvo', 'pAlterazioniAlvoTenesmo', 1, 1),
    ('Alterazioni alvo', 'pAlterazioniAlvoStitichezza', 1, 1),
    ('Alterazioni alvo', 'pAlterazioniAlvoDiarrea', 1, 1),
    ('Alterazioni alvo', 'pAlterazioniAlvoEmatochezia', 1, 1),
    ('Alterazioni urinarie', 'pAlterazioniUrinarie', 1, 1),
    ('Alterazioni urinarie', 'pAlterazioniUrinarieSincronoCiclo', 1, 1),
    ('Alterazioni urinarie', 'pAlterazioniUrinarieStranguria', 1, 1),
    ('Alterazioni urinarie', 'pAlterazioniUrinarieTenesmoVescicale', 1, 1),
    ('Alterazioni urinarie', 'pAlterazioniUrinariePollacchiuria', 1, 1),
    ('Alterazioni urinarie', 'pAlterazioniUrinarieDisuria', 1, 1),
    ('Mal di testa', 'pMalDiTesta', 1, 1),
    ('Mal di testa', 'pMalDiTestaSincronoCiclo', 1, 1),
    ('Visita ginecologica', 'pVMIS', 1, 1),
    ('Indice QO', 'pVM', 1, 1),
    ('Visita ginecologica', 'pVMUteroFisso', 1, 1),
    ('Visita ginecologica', 'pVMCistiOvarica', 1, 1),
    ('Visita ginecologica', 'pVMDouglas', 1, 1),
    ('Visita ginecologica', 'pVMNoduloVaginale', 1, 1),
    ('Visita ginecologica', 'pVMDolorabilitàPelvica', 1, 1),
    ('Indice QO', 'pIS', 1, 1),
    ('Esami strumentali', 'pISCA125', 1, 1),
    ('Esami strumentali', 'pISCA199', 1, 1),
    ('Esami strumentali', 'pISEco', 1, 1),
    ('Esami strumentali', 'pISRMN', 1, 1),
    ('Esami strumentali', 'pISTC', 1, 1),
    ('Esami strumentali', 'pISColonscopia', 1, 1);
