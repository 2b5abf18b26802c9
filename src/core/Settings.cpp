// The settings record, its key tables and the boolean reading rule.
#include "core/Settings.h"

#include <array>
#include <cstring>

namespace {

// clang-format off
constexpr std::array kSystemStructureKeys{
    SettingKey{"VolumeLAN", "", &Settings::VolumeLAN},
    SettingKey{"dirHelp", "\\help", &Settings::dirHelp},
    SettingKey{"dirTutorial", "\\tutorial", &Settings::dirTutorial},
    SettingKey{"DirLogs", "\\logs", &Settings::DirLogs},
    SettingKey{"dirMultimediale", "\\mm", &Settings::dirMultimediale},
    SettingKey{"dirModuliEsterni", "\\modules", &Settings::dirModuliEsterni},
    SettingKey{"dirSkins", "\\skins", &Settings::dirSkins},
    SettingKey{"dirSpoolSystema", "\\spool", &Settings::dirSpoolSystema},
    SettingKey{"dirTemplates", "\\templates", &Settings::dirTemplates},
    SettingKey{"dirDemo", "\\demo", &Settings::dirDemo},
    SettingKey{"dirRecords", "\\records", &Settings::dirRecords},
    SettingKey{"dirDati", "\\QOTARN", &Settings::dirDati},
    SettingKey{"dirLavoroOngoing", "\\works", &Settings::dirLavoroOngoing},
    SettingKey{"dirEditing", "\\editing", &Settings::dirEditing},
    SettingKey{"dirReporitory", "\\repository", &Settings::dirReporitory},
    SettingKey{"dirStorage", "\\Storage", &Settings::dirStorage},
    SettingKey{"DBRecords", "qo.cvd", &Settings::DBRecords},
    // The factory configuration always holds the enciphered passwords; no password is built in here.
    SettingKey{"PWDBRecords", "", &Settings::PWDBRecords},
    SettingKey{"DBStaff ", "staff.cvd", &Settings::DBStaff},
    SettingKey{"PWDBStaff ", "", &Settings::PWDBStaff},
    SettingKey{"DBLocalizzazione", "loclan.cvd", &Settings::DBLocalizzazione},
    SettingKey{"BitMapDistributore", "dlogo.img", &Settings::BitMapDistributore},
    SettingKey{"BitMapUser", "ulogo.img", &Settings::BitMapUser},
    SettingKey{"BitMapCliente", "clogo.img", &Settings::BitMapCliente},
    SettingKey{"DefaultSkin", "default.skn", &Settings::DefaultSkin},
    SettingKey{"SkinInUso", "", &Settings::SkinInUso},
    SettingKey{"ModuleEXEVisualizzatore", "", &Settings::ModuleEXEVisualizzatore},
    SettingKey{"FileComandoVisualizzatore", "", &Settings::FileComandoVisualizzatore},
    SettingKey{"ModuleEXEWebBrowser", "", &Settings::ModuleEXEWebBrowser},
    SettingKey{"FileComandoWebBrowser", "", &Settings::FileComandoWebBrowser},
    SettingKey{"FileLogSistema", "sys.log", &Settings::FileLogSistema},
    SettingKey{"FileLogCattura", "cattura.log", &Settings::FileLogCattura},
    SettingKey{"FileLogDataBase", "db.log", &Settings::FileLogDataBase},
    SettingKey{"MinimaPercentualeLiberaDisco", "30", &Settings::MinimaPercentualeLiberaDisco},
    SettingKey{"MinimoSpazioDiLavoroInGigaBytes", "10", &Settings::MinimoSpazioDiLavoroInGigaBytes},
    SettingKey{"MaxShotsProgramma", "20", &Settings::MaxShotsProgramma},
    SettingKey{"MaxClipsProgramma", "10", &Settings::MaxClipsProgramma},
    SettingKey{"MaxShotsUtente", "10", &Settings::MaxShotsUtente},
    SettingKey{"MaxClipsUtente", "5", &Settings::MaxClipsUtente},
    SettingKey{"SogliaBeeperEsaurimentoCattura", "20", &Settings::SogliaBeeperEsaurimentoCattura},
    SettingKey{"FrequenzaBeeperEsaurimentoSecondi", "10", &Settings::FrequenzaBeeperEsaurimentoSecondi},
    SettingKey{"SogliaBlinkingEsaurimentoCattura", "10", &Settings::SogliaBlinkingEsaurimentoCattura},
    SettingKey{"AviCVPiccolo", "", &Settings::AviCVPiccolo},
    SettingKey{"TemplateMenuSistema", "", &Settings::TemplateMenuSistema},
    SettingKey{"ModuleEXERepository", "", &Settings::ModuleEXERepository},
    SettingKey{"FileComandoRepository", "", &Settings::FileComandoRepository},
    SettingKey{"ModuleEXEEsprit", "", &Settings::ModuleEXEEsprit},
    SettingKey{"FileComandoEsprit", "", &Settings::FileComandoEsprit},
    SettingKey{"ModuleEXEGConverter", "", &Settings::ModuleEXEGConverter},
    SettingKey{"FileComandoGConverter", "", &Settings::FileComandoGConverter},
};

// Every default here is "-1" or "0", the two texts SettingFromBool produces, and SettingIsTrue
// reads them as true and false. A new switch should use the same form. The fields hold text like
// those of the other tables, so code that needs a truth value has to go through SettingIsTrue.
constexpr std::array kInterfaceKeys{
    SettingKey{"ArchiviaAuditLocale", "0", &Settings::ArchiviaAuditLocale},
    SettingKey{"ChiediConfermaSoprascrittur", "-1", &Settings::ChiediConfermaSoprascrittur},
    SettingKey{"SuonoAudio", "-1", &Settings::SuonoAudio},
    SettingKey{"ConfermaUscitaProgramma", "-1", &Settings::ConfermaUscitaProgramma},
    SettingKey{"AnimazioniProgramma", "-1", &Settings::AnimazioniProgramma},
    SettingKey{"MostraTuttiGliAvvertimenti", "-1", &Settings::MostraTuttiGliAvvertimenti},
    SettingKey{"MusicaSottofondo", "0", &Settings::MusicaSottofondo},
    SettingKey{"PrevediNumeroDiIterazioni", "0", &Settings::PrevediNumeroDiIterazioni},
    SettingKey{"AssistenteAudio", "0", &Settings::AssistenteAudio},
    SettingKey{"VerificaDBEntrata", "0", &Settings::VerificaDBEntrata},
    SettingKey{"VerificaDBUscita", "0", &Settings::VerificaDBUscita},
    SettingKey{"RicordaScadenze", "0", &Settings::RicordaScadenze},
    SettingKey{"ManutenzioneAutomatica", "-1", &Settings::ManutenzioneAutomatica},
};

// All defaults are empty, so these fields stay blank until something fills them. The key text and
// the field are tied together only by the row: the last row takes its key from a constant and
// stores into FileLogoTestata, so neither name can be derived from the other.
constexpr std::array kUserProfileKeys{
    SettingKey{"Istituzione", "", &Settings::Istituzione},
    SettingKey{"Dipartimento", "", &Settings::Dipartimento},
    SettingKey{"Indirizzo", "", &Settings::Indirizzo},
    SettingKey{"Città", "", &Settings::Città},
    SettingKey{"CapZip", "", &Settings::CapZip},
    SettingKey{"Titolo", "", &Settings::Titolo},
    SettingKey{"NomeCapo", "", &Settings::NomeCapo},
    SettingKey{"Telefoni", "", &Settings::Telefoni},
    SettingKey{"eMail", "", &Settings::eMail},
    SettingKey{kKeyLetterheadLogoRead, "", &Settings::FileLogoTestata},
};

// The array length is deduced from the rows, so adding one needs no count to be changed.
constexpr std::array kAuthorProfileKeys{
    SettingKey{"webAutore", "", &Settings::webAutore},
    SettingKey{"eMailAutore", "", &Settings::eMailAutore},
    SettingKey{"fileTapisRoulland", "", &Settings::fileTapisRoulland},
};

// These rows also start empty. A field left out of its table would get no default from
// defaultSettings, and code that walks sectionKeys would not see it.
constexpr std::array kDistributorProfileKeys{
    SettingKey{"webDistributore", "", &Settings::webDistributore},
    SettingKey{"eMailDistributore", "", &Settings::eMailDistributore},
    SettingKey{"LogProfilerDistributore", "", &Settings::LogProfilerDistributore},
    SettingKey{"PWLogProfilerDistributore", "", &Settings::PWLogProfilerDistributore},
    SettingKey{"FrasePWLogProfilerDistributore", "", &Settings::FrasePWLogProfilerDistributore},
};
// clang-format on

constexpr std::array<const char*, 5> kSectionNames{kSectionSystemStructure, kSectionInterface, kSectionUserProfile,
                                                   kSectionAuthorProfile, kSectionDistributorProfile};

} // namespace

// Walks every section in kSectionNames and writes each key's default through its member pointer. A
// section missing from that list, or without a branch in sectionKeys, is passed over silently, and
// its fields keep the value that Settings itself gives them.
Settings defaultSettings() {
    Settings result;
    for (const char* section : kSectionNames) {
        for (const SettingKey& key : sectionKeys(section)) {
            // The member access binds first, so this reads as result.*(key.field): the row picks
            // which field of the record is assigned. For the DirLogs row it sets result.DirLogs to
            // "\logs".
            result.*key.field = QString::fromUtf8(key.defaultValue);
        }
    }
    return result;
}

// One record for the whole process, filled with the defaults on the first call. Later calls return
// the same object, so a change made through the reference is seen by all callers. C++ guards the
// first construction against concurrent calls, but not later reads and writes of the fields.
Settings& settings() {
    static Settings record = defaultSettings();
    return record;
}

// The words are tried first, in any letter case and with outer blanks ignored, then the text is
// read as a number, where anything but zero is true. So " TRUE ", "-1" and "0.5" give true, while
// "False", "0" and "0.0" give false.
bool SettingIsTrue(const QString& value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber && number != 0.0;
}

// The counterpart of SettingIsTrue: "-1" reads back as true because it is not zero, and "0" as
// false.
QString SettingFromBool(bool value) {
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Names are compared exactly, letter case included, and section must not be null because strcmp
// reads it. The returned span is a view of a table with static lifetime, so callers may keep it. A
// new section needs a branch here and an entry in kSectionNames.
std::span<const SettingKey> sectionKeys(const char* section) {
    if (std::strcmp(section, kSectionSystemStructure) == 0) {
        return kSystemStructureKeys;
    }
    if (std::strcmp(section, kSectionInterface) == 0) {
        return kInterfaceKeys;
    }
    if (std::strcmp(section, kSectionUserProfile) == 0) {
        return kUserProfileKeys;
    }
    if (std::strcmp(section, kSectionAuthorProfile) == 0) {
        return kAuthorProfileKeys;
    }
    if (std::strcmp(section, kSectionDistributorProfile) == 0) {
        return kDistributorProfileKeys;
    }
    // An unknown name gives an empty span, so a loop over it does nothing; a caller that must tell
    // a wrong name from a right one has to test for that.
    return {};
}

// The order is that of kSectionNames, which is also the order in which defaultSettings fills the
// record. The view stays valid for the whole run.
std::span<const char* const> sectionNames() {
    return kSectionNames;
}
