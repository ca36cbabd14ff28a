// A subcommand's own command line: its options and arguments, --help, and for the subcommands
// that use the customer database, --database.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "cli/console_p.h"
#include "customer/customerquery.h"

namespace Cli {

// What a subcommand starts from.
struct Invocation {
    QStringList arguments;   // the subcommand's name and everything after it
    QString programFolder;   // where postsw.ini, the default database and the work file are
    QString databaseOption;  // a --database given before the subcommand; empty when none
    const Console& console;
};

class CommandParser {
public:
    enum class Database { Used, NotUsed };

    CommandParser(const Invocation& invocation, const QString& description, Database database);

    void addOption(const QCommandLineOption& option) { parser_.addOption(option); }
    void addArgument(const QString& name, const QString& description);
    /// An argument that may be left out; it comes after the others.
    void addOptionalArgument(const QString& name, const QString& description);

    /// Reads the command line. Nothing when the subcommand should go on; otherwise the status to
    /// exit with, after the help was printed or a usage error reported.
    std::optional<int> parse();

    bool isSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser_.value(option); }
    /// The arguments given: those added, the optional one when it was given.
    QStringList arguments() const { return parser_.positionalArguments(); }
    /// What --database gave, wherever it stood; empty when it was not given.
    QString databaseOption() const;
    /// The customer database: --database, else POSTSW_DATABASE, postsw.ini or the default.
    QString databaseLocation() const;
    /// The customers query of databaseLocation(); null, with the reason reported on stderr,
    /// when it cannot be opened.
    std::unique_ptr<Customer::CustomerQuery> openCustomerQuery() const;

    /// Reports `reason` and the usage on stderr; returns the usage status.
    int usageError(const QString& reason) const;

private:
    QString usage() const;

    const Invocation& invocation_;
    Database database_;
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption databaseOption_;
    QStringList argumentNames_;
    bool lastIsOptional_ = false;
};

/// The help of `parser` with `command` (e.g. "postsw-cli post") where QCommandLineParser puts
/// the path the program was started by.
QString HelpText(const QCommandLineParser& parser, const QString& command);

/// The option that names the customer database.
QCommandLineOption DatabaseOption();

}  // namespace Cli
