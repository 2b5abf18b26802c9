// Queries of the registry list that the schema's indexes are made for.
#pragma once

#include <QString>

// Patients whose plain surname begins with a fragment, newest registration first; bind surnameSearchPattern() to
// ?1. The engine answers it from the surname index.
inline constexpr const char* kSurnameSearchSql =
    "SELECT * FROM Pazienti WHERE CognomeInChiaro LIKE ?1 ORDER BY DataRegistrazione DESC";

// The trimmed fragment followed by "%".
[[nodiscard]] QString surnameSearchPattern(const QString& fragment);
