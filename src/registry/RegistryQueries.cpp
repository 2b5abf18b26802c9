// Queries of the registry list.
#include "registry/RegistryQueries.h"

QString surnameSearchPattern(const QString& fragment) {
    return fragment.trimmed() + u'%';
}
