/*
 * Reads a subcommand's own command line on top of what RunCommandLine left in the Invocation. A
 * subcommand first adds its options and arguments, then calls parse(), and goes on only when that
 * returns nothing; the values and the database location are to be read after that. The --database
 * option may stand before or after the subcommand's name, and the two places are brought together
 * in databaseOption().
 */
#include "cli/commandparser_p.h"

#include <QCoreApplication>

#include "store/databaselocation.h"
#include "store/storefactory.h"

namespace Cli {

// Swaps the program's path in the first line for `command`: "Usage: ./postsw-cli [options]"
// becomes "Usage: postsw-cli post [options]". A text that does not start as expected is returned
// unchanged.
QString HelpText(const QCommandLineParser& parser, const QString& command) {
    QString text = parser.helpText();
    const QStringList arguments = QCoreApplication::arguments();
    const QString started = arguments.isEmpty() ? QString() : arguments.constFirst();
    const QString prefix = QStringLiteral("Usage: ");
    if (text.startsWith(prefix + started)) {
        text.replace(prefix.size(), started.size(), command);
    }
    return text;
}

QCommandLineOption DatabaseOption() {
    return QCommandLineOption(
        QStringLiteral("database"),
        QStringLiteral("The customer database: a file path or a postgresql:// URI. Without it, "
                       "POSTSW_DATABASE, then the key database of the user's postsw.ini, then "
                       "of the program's, then tavik.mdb (postsw-cli where tells which)."),
        QStringLiteral("LOCATION"));
}

// Keeps a reference to `invocation`, which must therefore outlive the parser.
CommandParser::CommandParser(const Invocation& invocation, const QString& description,
                             Database database)
    : invocation_(invocation),
      database_(database),
      help_({QStringLiteral("h"), QStringLiteral("help")},
            QStringLiteral("Shows this help and exits.")),
      databaseOption_(DatabaseOption()) {
    parser_.setApplicationDescription(description);
    parser_.addOption(help_);
    // Left unregistered for Database::NotUsed, so that --database after such a subcommand fails in
    // parse() as an unknown option.
    if (database_ == Database::Used) {
        parser_.addOption(databaseOption_);
    }
}

void CommandParser::addArgument(const QString& name, const QString& description) {
    parser_.addPositionalArgument(name, description);
    argumentNames_ << name;
}

// Call this last and at most once: parse() takes the final name as the optional one and has a
// single flag for it.
void CommandParser::addOptionalArgument(const QString& name, const QString& description) {
    parser_.addPositionalArgument(name, description, u'[' + name + u']');
    argumentNames_ << name;
    lastIsOptional_ = true;
}

QString CommandParser::usage() const {
    return HelpText(parser_, QStringLiteral("postsw-cli ") + invocation_.arguments.value(0));
}

int CommandParser::usageError(const QString& reason) const {
    invocation_.console.report(reason);
    invocation_.console.err << usage() << Qt::flush;
    return kExitNothingDone;
}

std::optional<int> CommandParser::parse() {
    // The subcommand's name stands where QCommandLineParser expects the program's.
    if (!parser_.parse(invocation_.arguments)) {
        return usageError(parser_.errorText());
    }
    // Comes before the checks on arguments, so that --help works without the required ones.
    if (parser_.isSet(help_)) {
        invocation_.console.out << usage() << Qt::flush;
        return kExitOk;
    }
    const QString command = invocation_.arguments.value(0);
    // Catches a --database given before the subcommand's name, which parser_ never sees.
    if (database_ == Database::NotUsed && !invocation_.databaseOption.isEmpty()) {
        return usageError(
            QStringLiteral("%1 takes its databases as arguments, not --database").arg(command));
    }
    if (database_ == Database::Used && parser_.isSet(databaseOption_) &&
        parser_.value(databaseOption_).isEmpty()) {
        return usageError(QStringLiteral("--database needs a location"));
    }
    // With one required and one optional argument, two names are held and `needed` is 1: none
    // given is too few, one or two pass, three are too many.
    const qsizetype given = parser_.positionalArguments().size();
    const qsizetype needed = argumentNames_.size() - (lastIsOptional_ ? 1 : 0);
    if (given < needed || given > argumentNames_.size()) {
        return usageError(given < needed
                              ? QStringLiteral("%1 needs %2")
                                    .arg(command, argumentNames_.first(needed).join(u' '))
                              : QStringLiteral("too many arguments for %1").arg(command));
    }
    return std::nullopt;
}

std::unique_ptr<Customer::CustomerQuery> CommandParser::openCustomerQuery() const {
    auto query = Store::OpenCustomerQuery(databaseLocation());
    const Customer::StoreStatus opened = query->openStatus();
    if (!opened.ok()) {
        invocation_.console.report(opened.describe());
        return nullptr;
    }
    return query;
}

// The option after the subcommand's name wins: `--database a post --database b` gives b.
QString CommandParser::databaseOption() const {
    return parser_.isSet(databaseOption_) ? parser_.value(databaseOption_)
                                          : invocation_.databaseOption;
}

QString CommandParser::databaseLocation() const {
    return Store::DatabaseLocation(invocation_.programFolder, databaseOption());
}

}  // namespace Cli
