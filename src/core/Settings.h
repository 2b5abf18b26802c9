// The process-wide settings record: every key of every section of the configuration file with its built-in
// default, the tables that tie each key to its field, and the boolean reading rule. The rest of the program
// reads settings only from this record.
#pragma once

#include <QString>
#include <span>

// Section names of the configuration file.
inline constexpr char kSectionSystemStructure[] = "STRUTTURA SISTEMA";
inline constexpr char kSectionInterface[] = "SETTAGGI INTERFACCIA";
inline constexpr char kSectionUserProfile[] = "PROFILO UTENTE";
inline constexpr char kSectionAuthorProfile[] = "PROFILO AUTORE";
inline constexpr char kSectionDistributorProfile[] = "PROFILO DISTRIBUTORE";

// The letterhead logo is read from "FileLogoTestata " and written as "FileLogo"; both names are read and written
// so that the saved logo comes back.
inline constexpr char kKeyLetterheadLogoRead[] = "FileLogoTestata ";
inline constexpr char kKeyLetterheadLogoWritten[] = "FileLogo";

// Folders made absolute by start-up (ResolveFolders); empty until it runs.
struct ResolvedFolders {
    QString base;
    QString systemFolder;
    QString dirHelp;
    QString dirTutorial;
    QString DirLogs;
    QString dirMultimediale;
    QString dirModuliEsterni;
    QString dirSkins;
    QString dirSpoolSystema;
    QString dirTemplates;
    QString dirDemo;
    QString dirDati;
    QString dirLavoroOngoing;
    QString dirEditing;
    QString dirReporitory;
    QString dirStorage;
};

// Field names are the key names (without a final blank); every value is text, as in the file.
struct Settings {
    // STRUTTURA SISTEMA
    QString VolumeLAN;
    QString dirHelp;
    QString dirTutorial;
    QString DirLogs;
    QString dirMultimediale;
    QString dirModuliEsterni;
    QString dirSkins;
    QString dirSpoolSystema;
    QString dirTemplates;
    QString dirDemo;
    QString dirRecords;
    QString dirDati;
    QString dirLavoroOngoing;
    QString dirEditing;
    QString dirReporitory;
    QString dirStorage;
    QString DBRecords;
    QString PWDBRecords;
    QString DBStaff;   // key "DBStaff "
    QString PWDBStaff; // key "PWDBStaff "
    QString DBLocalizzazione;
    QString BitMapDistributore;
    QString BitMapUser;
    QString BitMapCliente;
    QString DefaultSkin;
    QString SkinInUso;
    QString ModuleEXEVisualizzatore;
    QString FileComandoVisualizzatore;
    QString ModuleEXEWebBrowser;
    QString FileComandoWebBrowser;
    QString FileLogSistema;
    QString FileLogCattura;
    QString FileLogDataBase;
    QString MinimaPercentualeLiberaDisco;
    QString MinimoSpazioDiLavoroInGigaBytes;
    QString MaxShotsProgramma;
    QString MaxClipsProgramma;
    QString MaxShotsUtente;
    QString MaxClipsUtente;
    QString SogliaBeeperEsaurimentoCattura;
    QString FrequenzaBeeperEsaurimentoSecondi;
    QString SogliaBlinkingEsaurimentoCattura;
    QString AviCVPiccolo;
    QString TemplateMenuSistema;
    QString ModuleEXERepository;
    QString FileComandoRepository;
    QString ModuleEXEEsprit;
    QString FileComandoEsprit;
    QString ModuleEXEGConverter;
    QString FileComandoGConverter;

    // SETTAGGI INTERFACCIA (booleans as "-1"/"0"; read them with SettingIsTrue)
    QString ArchiviaAuditLocale;
    QString ChiediConfermaSoprascrittur;
    QString SuonoAudio;
    QString ConfermaUscitaProgramma;
    QString AnimazioniProgramma;
    QString MostraTuttiGliAvvertimenti;
    QString MusicaSottofondo;
    QString PrevediNumeroDiIterazioni;
    QString AssistenteAudio;
    QString VerificaDBEntrata;
    QString VerificaDBUscita;
    QString RicordaScadenze;
    QString ManutenzioneAutomatica;

    // PROFILO UTENTE
    QString Istituzione;
    QString Dipartimento;
    QString Indirizzo;
    QString Città;
    QString CapZip;
    QString Titolo;
    QString NomeCapo;
    QString Telefoni;
    QString eMail;
    QString FileLogoTestata; // letterhead logo file: keys "FileLogoTestata " and "FileLogo"

    // PROFILO AUTORE
    QString webAutore;
    QString eMailAutore;
    QString fileTapisRoulland;

    // PROFILO DISTRIBUTORE
    QString webDistributore;
    QString eMailDistributore;
    QString LogProfilerDistributore;
    QString PWLogProfilerDistributore;
    QString FrasePWLogProfilerDistributore;

    // Set by start-up, not read from the file.
    ResolvedFolders folders;    // ResolveFolders
    QString skinInUse;          // BuildConnections: SkinInUso, else DefaultSkin
    QString registryConnection; // BuildConnections: holds the deciphered password, never log or show it
    QString staffConnection;    // likewise
};

// The record of this run. A fresh record holds every built-in default.
[[nodiscard]] Settings& settings();
// A record holding every built-in default.
[[nodiscard]] Settings defaultSettings();

// "-1" and "True" are true, "0" and "False" false, any other number is true when it is not zero; anything else
// (empty text included) is false.
[[nodiscard]] bool SettingIsTrue(const QString& value);
// "-1" or "0", as the settings panel stores its check boxes.
[[nodiscard]] QString SettingFromBool(bool value);

// One key of a section: its name as written in the file (final blanks included), its built-in default and the
// field of the record that holds it.
struct SettingKey {
    const char* name; // UTF-8
    const char* defaultValue;
    QString Settings::*field;
};

// Every key of each section, in the order of the factory configuration. kSectionUserProfile lists the letterhead
// logo once, under its read name.
[[nodiscard]] std::span<const SettingKey> sectionKeys(const char* section);
// The five section names, in file order.
[[nodiscard]] std::span<const char* const> sectionNames();
