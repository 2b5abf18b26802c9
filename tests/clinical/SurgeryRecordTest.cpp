// The surgery record's reading of a stored kind of procedure.
#include "clinical/SurgeryRecord.h"

#include <gtest/gtest.h>

// Runs stored values through surgeryTypeChoice and compares the choices. Null means no selection;
// other values are searched, whatever their letter case, for a fragment that must have at least
// one character before it. "Laparoscopia" matches because "roscopia" starts at index 4, while the
// bare "roscopia" starts at index 0 and gives LeaveAsIs, as unrelated words do.
TEST(SurgeryRecord, AStoredKindOfProcedureIsRecognisedAfterItsFirstCharacter) {
    struct Case {
        QVariant stored;
        SurgeryTypeChoice choice;
    };
    const Case cases[] = {
        {QVariant(), SurgeryTypeChoice::NoSelection},
        {QStringLiteral("Laparoscopia"), SurgeryTypeChoice::Laparoscopia},
        {QStringLiteral("laparoscopia"), SurgeryTypeChoice::Laparoscopia},
        {QStringLiteral("LAPAROSCOPIA OPERATIVA"), SurgeryTypeChoice::Laparoscopia},
        {QStringLiteral("Laparotomia"), SurgeryTypeChoice::Laparotomia},
        {QStringLiteral("minilaparotomia"), SurgeryTypeChoice::Laparotomia},
        // At the very start the fragments do not count.
        {QStringLiteral("roscopia"), SurgeryTypeChoice::LeaveAsIs},
        {QStringLiteral("rotomia"), SurgeryTypeChoice::LeaveAsIs},
        {QStringLiteral(""), SurgeryTypeChoice::LeaveAsIs},
        {QStringLiteral("nessuno"), SurgeryTypeChoice::LeaveAsIs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(surgeryTypeChoice(c.stored), c.choice) << c.stored.toString().toStdString();
    }
}
