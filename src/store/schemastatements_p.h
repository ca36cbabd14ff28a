// A schema file as the single statements that an engine runs one by one.
#pragma once

#include <QStringList>

namespace Store {

/// The statements of `schemaSql`, split at semicolons, with "--" comments removed. The schema
/// files hold no semicolon or "--" inside a literal.
QStringList SchemaStatements(const char* schemaSql);

}  // namespace Store
