// What every customer store engine must do alike: open only real customer tables, refuse a
// taken key, count exactly, keep values literally and exactly, and commit batches whole. Every
// case runs once per engine: the database file and a PostgreSQL server of the test's own.
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <limits>
#include <map>
#include <memory>

#include "customer/customerstore.h"
#include "store/storefactory.h"
#ifdef POSTSW_HAVE_PG_TEST_SERVER
#include "support/pgtestserver.h"
#endif
#include "support/programfolder.h"
#include "support/sqlfile.h"
#include "support/storerows.h"

using namespace Customer;
using TestSupport::ExecuteOnFile;
using TestSupport::ProgramFolder;

namespace {

const QString kSqlite = QStringLiteral("sqlite");
const QString kPostgres = QStringLiteral("postgres");

CustomerRow Row(const QString& registrationId, const QString& name = QStringLiteral("Ann")) {
    CustomerRow row = EmptyCustomerRow();
    row[size_t(FieldIndex(u"Name"))] = name;
    row[size_t(FieldIndex(u"Registration_ID"))] = registrationId;
    row[size_t(FieldIndex(u"Number_copies"))] = qint16(1);
    row[size_t(FieldIndex(u"Fee"))] = Currency{250000};
    row[size_t(FieldIndex(u"Handling"))] = Currency{35000};
    return row;
}

// What became of each of `rows`, saved in one batch that `end` (the commit or the trial commit)
// ends: "added", "taken" or "refused", whether the engine tells it at the save or at the commit;
// nothing, with a warning, when the batch failed.
QStringList BatchOutcomes(CustomerStore& store, const std::vector<CustomerRow>& rows,
                          BatchResult (CustomerStore::*end)()) {
    if (!store.beginBatch().ok()) {
        return {};
    }
    QStringList outcomes;
    std::vector<qsizetype> held;  // the outcomes that wait for the commit, in the order of saves
    for (const CustomerRow& row : rows) {
        const StoreStatus saved = store.saveRow(row);
        if (saved.ok()) {
            held.push_back(outcomes.size());
        } else if (!saved.isRowLevel()) {
            qWarning("%s", qPrintable(saved.describe()));
            store.rollbackBatch();
            return {};
        }
        outcomes << (saved.ok()               ? QString()
                     : saved.isDuplicateKey() ? QStringLiteral("taken")
                                              : QStringLiteral("refused"));
    }
    const BatchResult ended = (store.*end)();
    if (!ended.status.ok() || ended.added.size() != held.size()) {
        qWarning("%s", qPrintable(ended.status.describe()));
        return {};
    }
    for (size_t save = 0; save < held.size(); ++save) {
        outcomes[held[save]] = ended.refused.count(save) > 0 ? QStringLiteral("refused")
                               : ended.added[save]           ? QStringLiteral("added")
                                                             : QStringLiteral("taken");
    }
    return outcomes;
}

}  // namespace

// Where one engine keeps its customers for a test: a new location per case.
class EngineFixture {
public:
    virtual ~EngineFixture() = default;
    virtual bool start(QString* error) = 0;
    /// A location where nothing is yet: a file that does not exist, a database without tables.
    /// Empty, with the reason as a warning, when it cannot be had.
    virtual QString emptyLocation() = 0;
    /// Runs SQL at `location` as another program would.
    virtual bool execute(const QString& location, const QStringList& statements) = 0;
};

class SqliteFixture final : public EngineFixture {
public:
    bool start(QString*) override { return true; }
    QString emptyLocation() override {
        folders_.push_back(std::make_unique<ProgramFolder>());
        return folders_.back()->isValid() ? folders_.back()->databasePath() : QString();
    }
    bool execute(const QString& location, const QStringList& statements) override {
        return ExecuteOnFile(location, statements);
    }

private:
    std::vector<std::unique_ptr<ProgramFolder>> folders_;
};

#ifdef POSTSW_HAVE_PG_TEST_SERVER
class PostgresFixture final : public EngineFixture {
public:
    bool start(QString* error) override { return server_.start(error); }
    QString emptyLocation() override {
        const QString name = QStringLiteral("contract%1").arg(++databases_);
        QString error;
        if (!server_.createDatabase(name, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        return server_.socketUri(name);
    }
    bool execute(const QString& location, const QStringList& statements) override {
        const QString database = QUrl(location).path().mid(1);
        QString error;
        if (!server_.execute(database, statements.join(QStringLiteral(";\n")), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

private:
    TestSupport::PgTestServer server_;
    int databases_ = 0;
};
#endif

class TestCustomerStore : public QObject {
    Q_OBJECT

    std::map<QString, std::unique_ptr<EngineFixture>> engines_;

    QString emptyLocation(const QString& engine) { return engines_.at(engine)->emptyLocation(); }

    /// A new customer table of `engine`; empty, with the reason as a warning, when it cannot be
    /// made.
    QString customerLocation(const QString& engine) {
        const QString location = emptyLocation(engine);
        if (location.isEmpty()) {
            return {};
        }
        QString error;
        if (!Store::CreateCustomerDatabase(location, &error)) {
            qWarning("makedb failed: %s", qPrintable(error));
            return {};
        }
        return location;
    }

    /// The store at `location`, open; null, with the reason as a warning, when it does not open.
    static std::unique_ptr<CustomerStore> OpenStore(const QString& location) {
        auto store = Store::OpenCustomerStore(location);
        return TestSupport::IsOpen(*store) ? std::move(store) : nullptr;
    }

    bool execute(const QString& engine, const QString& location, const QStringList& statements) {
        return engines_.at(engine)->execute(location, statements);
    }

    static QStringList Engines() {
#ifdef POSTSW_HAVE_PG_TEST_SERVER
        return {kSqlite, kPostgres};
#else
        return {kSqlite};
#endif
    }

    static void addEngines() {
        QTest::addColumn<QString>("engine");
        for (const QString& engine : Engines()) {
            QTest::newRow(qPrintable(engine)) << engine;
        }
    }

private slots:
    void initTestCase() {
        engines_[kSqlite] = std::make_unique<SqliteFixture>();
#ifdef POSTSW_HAVE_PG_TEST_SERVER
        engines_[kPostgres] = std::make_unique<PostgresFixture>();
#endif
        for (const auto& [name, engine] : engines_) {
            QString error;
            QVERIFY2(engine->start(&error), qPrintable(name + QStringLiteral(": ") + error));
        }
    }

    void locationWithoutCustomerTableIsNotOpen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("statements");
        const QString fields = QStringLiteral(
            "Name text, Compuserve_ID text, Company_name text, Address1 text, Address2 text, "
            "Address3 text, Country text, Phone text, Region text, Program text, "
            "Registration_ID text, Number_copies integer, Fee integer");
        for (const QString& engine : Engines()) {
            // The server folds unquoted names to lower case; the file keeps them.
            const QString table =
                engine == kSqlite ? QStringLiteral("Customer") : QStringLiteral("\"Customer\"");
            QString quotedFields = fields;
            if (engine == kPostgres) {
                for (const CustomerField& field : kCustomerFields) {
                    quotedFields.replace(
                        QRegularExpression(
                            QStringLiteral("\\b%1\\b").arg(QLatin1String(field.name))),
                        QStringLiteral("\"%1\"").arg(QLatin1String(field.name)));
                }
            }
            const QByteArray tag = engine.toLatin1();
            QTest::newRow(tag + " nothing there") << engine << QStringList();
            QTest::newRow(tag + " no table Customer")
                << engine << QStringList{QStringLiteral("CREATE TABLE Other (x integer)")};
            QTest::newRow(tag + " a field missing")
                << engine
                << QStringList{QStringLiteral("CREATE TABLE %1 (%2, UNIQUE (%3))")
                                   .arg(table, quotedFields,
                                        engine == kSqlite ? QStringLiteral("Registration_ID")
                                                          : QStringLiteral("\"Registration_ID\""))};
            QTest::newRow(tag + " no unique key")
                << engine
                << QStringList{QStringLiteral("CREATE TABLE %1 (%2, %3 integer)")
                                   .arg(table, quotedFields,
                                        engine == kSqlite ? QStringLiteral("Handling")
                                                          : QStringLiteral("\"Handling\""))};
        }
    }
    void locationWithoutCustomerTableIsNotOpen() {
        QFETCH(QString, engine);
        QFETCH(QStringList, statements);
        const QString location = emptyLocation(engine);
        QVERIFY(!location.isEmpty());
        if (!statements.isEmpty()) {
            QVERIFY(execute(engine, location, statements));
        }
        const auto store = Store::OpenCustomerStore(location);
        const StoreStatus opened = store->openStatus();
        QCOMPARE(opened.error, StoreError::NotOpen);
        QVERIFY2(opened.message.contains(statements.isEmpty() ? QStringLiteral("no ")
                                                              : QStringLiteral("customer")),
                 qPrintable(opened.message));
        QCOMPARE(opened.describe().count(QStringLiteral("no customer database is open")), 1);
        // Every call then fails with that reason.
        QCOMPARE(store->saveRow(Row("R1")).message, opened.message);
        QCOMPARE(store->beginBatch().message, opened.message);
        QCOMPARE(store->rowCount().error().message, opened.message);
        QCOMPARE(store->ping().message, opened.message);
        if (engine == kSqlite && statements.isEmpty()) {
            QVERIFY(!QFile::exists(location));  // the store never makes the file
        }
    }

    // The file's engine tells only that some unique index refused a row, so a file is posted
    // into only when every clash is one of its key: a unique index beside the key that could
    // take a new customer for one posted before (another sale to the same name) is refused with
    // a reason that names it, though the file is still read; one that holds the whole key, or
    // columns of the table's own, is let be. A file made elsewhere with a key of its own keeps
    // it: its clashes were always notices posted before.
    void aFileIsPostedIntoOnlyWhenEveryClashIsOneOfItsKey_data() {
        QTest::addColumn<QStringList>(
            "statements");  // after makedb's, when the first is not a table
        QTest::addColumn<QString>("refusal");
        const QString fields = QStringLiteral(
            "Name text, Compuserve_ID text, Company_name text, Address1 text, Address2 text, "
            "Address3 text, Country text, Phone text, Region text, Program text, "
            "Registration_ID text, Number_copies integer, Fee integer, Handling integer");
        const auto table = [&](const QString& more) {
            return QStringLiteral("CREATE TABLE Customer (%1, %2)").arg(fields, more);
        };
        const QString onlyTheKey = QStringLiteral(
            " of table Customer would take a new customer for one posted before; only the key "
            "over Registration_ID, Compuserve_ID and Program may be unique");
        QTest::newRow("a unique index on the name")
            << QStringList{"CREATE UNIQUE INDEX one_name ON Customer (Name)"}
            << "the unique index \"one_name\" over Name" + onlyTheKey;
        QTest::newRow("a partial unique index on the name")
            << QStringList{"CREATE UNIQUE INDEX paid_name ON Customer (Name) WHERE Fee > 0"}
            << "the unique index \"paid_name\" over Name" + onlyTheKey;
        QTest::newRow("a unique index on an expression of the key")
            << QStringList{"CREATE UNIQUE INDEX one_id ON Customer (lower(Registration_ID))"}
            << "the unique index \"one_id\" over an expression" + onlyTheKey;
        QTest::newRow("a field as the rowid")
            << QStringList{table("UNIQUE (Registration_ID, Compuserve_ID, Program)")
                               .replace("Number_copies integer",
                                        "Number_copies INTEGER PRIMARY KEY")}
            << "the primary key over Number_copies" + onlyTheKey;
        QTest::newRow("a key of its own and a unique name in any case")
            << QStringList{table("UNIQUE (Program, Registration_ID)"),
                           "CREATE UNIQUE INDEX one_name ON Customer (lower(Name))"}
            << QStringLiteral(
                   "the unique index \"one_name\" over an expression of table Customer would "
                   "take a new customer for one posted before; only the key over "
                   "Program and Registration_ID may be unique");
        QTest::newRow("a wider unique index and a rowid of the table's own")
            << QStringList{table("Posted INTEGER PRIMARY KEY, UNIQUE (Registration_ID, "
                                 "Compuserve_ID, Program), UNIQUE (Program, Registration_ID, "
                                 "Compuserve_ID, Name)"),
                           "CREATE UNIQUE INDEX tagged ON Customer (Posted, Registration_ID, "
                           "Compuserve_ID, Program, Fee)"}
            << QString();
        QTest::newRow("a key of its own over Registration_ID alone")
            << QStringList{table("UNIQUE (Registration_ID)"),
                           "CREATE UNIQUE INDEX wider ON Customer (Registration_ID, Name)"}
            << QString();
    }
    void aFileIsPostedIntoOnlyWhenEveryClashIsOneOfItsKey() {
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        const bool ownTable = statements.first().startsWith(QStringLiteral("CREATE TABLE"));
        const QString location = ownTable ? emptyLocation(kSqlite) : customerLocation(kSqlite);
        QVERIFY(!location.isEmpty());
        QVERIFY(execute(kSqlite, location, statements));
        const auto store = Store::OpenCustomerStore(location);
        if (!refusal.isEmpty()) {
            QCOMPARE(store->openStatus().error, StoreError::NotOpen);
            QCOMPARE(store->openStatus().message,
                     QStringLiteral("not a customer database: ") + refusal);
            QCOMPARE(store->saveRow(Row("R1")).message, store->openStatus().message);
            const auto reader = Store::OpenCustomerStore(location, Store::Access::Read);
            QVERIFY(TestSupport::IsOpen(*reader));
            QCOMPARE(reader->rowCount(), 0);
            return;
        }
        QVERIFY(TestSupport::IsOpen(*store));
        QVERIFY(store->saveRow(Row("R1")).ok());
        QVERIFY(store->saveRow(Row("R2")).ok());  // the same name
        QCOMPARE(store->saveRow(Row("R1", QStringLiteral("Other name"))).error,
                 StoreError::DuplicateKey);
        QCOMPARE(store->rowCount(), 2);
    }

    void makeDatabaseRefusesWhatIsThere_data() {
        addEngines();
    }
    void makeDatabaseRefusesWhatIsThere() {
        QFETCH(QString, engine);
        const QString location = customerLocation(engine);
        QVERIFY(!location.isEmpty());
        QVERIFY(Store::OpenCustomerStore(location)->saveRow(Row("kept")).ok());
        QString error;
        QVERIFY(!Store::CreateCustomerDatabase(location, &error));
        QVERIFY2(error.contains(QStringLiteral("already")), qPrintable(error));
        QCOMPARE(Store::OpenCustomerStore(location)->rowCount(), 1);
    }

    void takenKeyIsTheDuplicateKeyFailure_data() {
        addEngines();
    }
    void takenKeyIsTheDuplicateKeyFailure() {
        QFETCH(QString, engine);
        const auto store = OpenStore(customerLocation(engine));
        QVERIFY(store);
        QVERIFY(store->saveRow(Row("R1")).ok());
        QCOMPARE(store->saveRow(Row("R1", QStringLiteral("Other name"))).error,
                 StoreError::DuplicateKey);
        // SQL's NULLs never collide, so empty key fields must be stored as empty texts.
        QVERIFY(store->saveRow(Row(QString())).ok());
        QCOMPARE(store->saveRow(Row(QString())).error, StoreError::DuplicateKey);
        QCOMPARE(store->rowCount(), 2);
    }

    // The count and the cheap check both answer while the table is there, and tell why once it
    // is gone.
    void countAndPingTellWhyTheTableDoesNotAnswer_data() {
        addEngines();
    }
    void countAndPingTellWhyTheTableDoesNotAnswer() {
        QFETCH(QString, engine);
        const QString location = customerLocation(engine);
        const auto store = OpenStore(location);
        QVERIFY(store);
        QVERIFY(store->ping().ok());
        QCOMPARE(store->rowCount(), 0);
        QVERIFY(execute(engine, location, {QStringLiteral("DROP TABLE \"Customer\"")}));
        const StoreStatus ping = store->ping();
        const StoreResult<qint64> count = store->rowCount();
        QVERIFY(!count);
        QCOMPARE(ping.error, StoreError::Engine);
        QCOMPARE(count.error().describe(), ping.describe());
        QVERIFY2(ping.message.contains(QStringLiteral("Customer")), qPrintable(ping.message));
    }

    void fieldsRefuseWhatTheyCannotTake_data() {
        addEngines();
    }
    void fieldsRefuseWhatTheyCannotTake() {
        QFETCH(QString, engine);
        const auto store = OpenStore(customerLocation(engine));
        QVERIFY(store);
        CustomerRow textFee = Row("R1");
        textFee[FieldAt("Fee")] = QStringLiteral("25.00");
        QCOMPARE(store->saveRow(textFee).error, StoreError::TypeMismatch);
        CustomerRow numberName = Row("R1");
        numberName[FieldAt("Name")] = qint16(1);
        QCOMPARE(store->saveRow(numberName).error, StoreError::TypeMismatch);
        QVERIFY(store->saveRow(Row("R2")).ok());
        QCOMPARE(store->rowCount(), 1);
    }

    // A batch is committed whole, tells which of its saves were new, and is not seen by
    // another connection before its commit.
    void batchesCommitWhole_data() {
        addEngines();
    }
    void batchesCommitWhole() {
        QFETCH(QString, engine);
        const QString location = customerLocation(engine);
        QVERIFY(!location.isEmpty());
        const auto store = OpenStore(location);
        QVERIFY(store);
        const auto other = OpenStore(location);
        QVERIFY(other);
        QVERIFY(store->saveRow(Row("before")).ok());

        QVERIFY(store->beginBatch().ok());
        for (const char* id : {"B1", "B2", "before", "B1", "B3"}) {
            const StoreStatus saved = store->saveRow(Row(QString::fromLatin1(id)));
            // A taken key is found at once, or only at the commit.
            QVERIFY2(saved.ok() || saved.isDuplicateKey(), qPrintable(saved.describe()));
        }
        QCOMPARE(other->rowCount(), 1);
        const BatchResult committed = store->commitBatch();
        QVERIFY2(committed.status.ok(), qPrintable(committed.status.describe()));
        QCOMPARE(std::count(committed.added.begin(), committed.added.end(), true), 3);
        QCOMPARE(other->rowCount(), 4);

        QVERIFY(store->beginBatch().ok());
        QVERIFY(store->saveRow(Row("dropped")).ok());
        store->rollbackBatch();
        QCOMPARE(other->rowCount(), 4);

        // Past the old 16-bit ceiling of the count.
        QVERIFY(store->beginBatch().ok());
        for (int i = 0; i < 33000; ++i) {
            QVERIFY(store->saveRow(Row(QString::number(i))).ok());
        }
        const BatchResult large = store->commitBatch();
        QVERIFY(large.status.ok());
        QCOMPARE(qsizetype(large.added.size()), 33000);
        QCOMPARE(store->rowCount(), 33004);
    }

    // A trial commit tells what the commit would add, keeps none of it, and leaves the store
    // ready for the next batch.
    void trialCommitKeepsNothing_data() {
        addEngines();
    }
    void trialCommitKeepsNothing() {
        QFETCH(QString, engine);
        const QString location = customerLocation(engine);
        QVERIFY(!location.isEmpty());
        const auto store = OpenStore(location);
        QVERIFY(store);
        const auto other = OpenStore(location);
        QVERIFY(other);
        QVERIFY(store->saveRow(Row("before")).ok());
        const QStringList ids{"T1", "before", "T2", "T1"};
        // Whether each save was taken; nothing when one failed for another reason.
        const auto saveAll = [&]() -> std::vector<bool> {
            std::vector<bool> kept;
            for (const QString& id : ids) {
                const StoreStatus saved = store->saveRow(Row(id));
                if (!saved.ok() && !saved.isDuplicateKey()) {
                    qWarning("%s", qPrintable(saved.describe()));
                    return {};
                }
                kept.push_back(saved.ok());
            }
            return kept;
        };
        // Whether each save added its row, whichever way the engine tells a taken key.
        const auto addedBySave = [](const std::vector<bool>& kept, const BatchResult& result) {
            QStringList added;
            size_t next = 0;
            for (const bool k : kept) {
                const bool add = k && next < result.added.size() && result.added[next++];
                added << (add ? QStringLiteral("added") : QStringLiteral("taken"));
            }
            return added;
        };

        QVERIFY(store->beginBatch().ok());
        const std::vector<bool> trialSaves = saveAll();
        QCOMPARE(trialSaves.size(), size_t(ids.size()));
        const BatchResult trial = store->trialCommit();
        QVERIFY2(trial.status.ok(), qPrintable(trial.status.describe()));
        QCOMPARE(store->rowCount(), 1);
        QCOMPARE(other->rowCount(), 1);
        QCOMPARE(TestSupport::ReadAllRows(*other).size(), size_t(1));

        QVERIFY(store->beginBatch().ok());
        const std::vector<bool> realSaves = saveAll();
        const BatchResult committed = store->commitBatch();
        QVERIFY(committed.status.ok());
        QCOMPARE(addedBySave(trialSaves, trial), addedBySave(realSaves, committed));
        QCOMPARE(addedBySave(realSaves, committed),
                 (QStringList{"added", "taken", "added", "taken"}));
        QCOMPARE(other->rowCount(), 3);
    }

    // Values go in as parameters and come back exactly as they went in, in posting order.
    void valuesComeBackExactly_data() {
        addEngines();
    }
    void valuesComeBackExactly() {
        QFETCH(QString, engine);
        const auto store = OpenStore(customerLocation(engine));
        QVERIFY(store);
        CustomerRow hostile = Row(QStringLiteral("R3"),
                                  QStringLiteral("O'Brien\"; DROP TABLE Customer; -- ? :1 $1 @x"));
        hostile[size_t(FieldIndex(u"Address1"))] = QStringLiteral("{\"a\",\\b} Jürgen 東京 😀");
        hostile[size_t(FieldIndex(u"Number_copies"))] = qint16(-32768);
        hostile[size_t(FieldIndex(u"Fee"))] = Currency{std::numeric_limits<qint64>::min()};
        hostile[size_t(FieldIndex(u"Handling"))] = Currency{std::numeric_limits<qint64>::max()};
        CustomerRow small = Row(QStringLiteral("R4"), QStringLiteral("  leading blanks"));
        small[size_t(FieldIndex(u"Fee"))] = Currency{-1};
        small[size_t(FieldIndex(u"Handling"))] = Currency{1234};
        QVERIFY(store->beginBatch().ok());
        QVERIFY(store->saveRow(hostile).ok());
        QVERIFY(store->saveRow(small).ok());
        QVERIFY(store->commitBatch().status.ok());
        QVERIFY(store->saveRow(Row("R0")).ok());

        const std::vector<CustomerRow> rows = TestSupport::ReadAllRows(*store);
        QCOMPARE(rows.size(), size_t(3));
        QVERIFY(rows[0] == hostile);
        QVERIFY(rows[1] == small);
        QCOMPARE(std::get<QString>(rows[2][size_t(FieldIndex(u"Registration_ID"))]),
                 QStringLiteral("R0"));
    }

    // An export follows the order of posting, which inside a batch is not the key order.
    void rowsComeBackInPostingOrder_data() {
        addEngines();
    }
    void rowsComeBackInPostingOrder() {
        QFETCH(QString, engine);
        const auto store = OpenStore(customerLocation(engine));
        QVERIFY(store);
        const QStringList posted{"R9", "R1", "R5", "R0", "R3"};
        QVERIFY(store->beginBatch().ok());
        for (const QString& id : posted.mid(0, 3)) {
            QVERIFY(store->saveRow(Row(id)).ok());
        }
        QVERIFY(store->commitBatch().status.ok());
        QVERIFY(store->beginBatch().ok());
        for (const QString& id : posted.mid(3)) {
            QVERIFY(store->saveRow(Row(id)).ok());
        }
        const StoreStatus again = store->saveRow(Row("R1"));
        QVERIFY(again.ok() || again.isDuplicateKey());
        QVERIFY(store->commitBatch().status.ok());
        QStringList read;
        for (const CustomerRow& row : TestSupport::ReadAllRows(*store)) {
            read << std::get<QString>(row[size_t(FieldIndex(u"Registration_ID"))]);
        }
        QCOMPARE(read, posted);
    }

    // A row that the table refuses (here a check of a table that its owner made stricter)
    // fails alone, with the engine's reason; the rest of its batch goes in as it would alone,
    // in a trial commit as in a commit.
    void aRowTheTableRefusesFailsAlone_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stricter");
        for (const QString& engine : Engines()) {
            QTest::newRow(qPrintable(engine))
                << engine
                << (engine == kSqlite
                        ? QStringLiteral("CREATE TRIGGER short_names BEFORE INSERT ON Customer "
                                         "WHEN length(NEW.Name) > 40 BEGIN SELECT RAISE(ABORT, "
                                         "'the name is too long'); END")
                        : QStringLiteral("ALTER TABLE \"Customer\" ADD CONSTRAINT "
                                         "short_names CHECK (length(\"Name\") <= 40)"));
        }
    }
    void aRowTheTableRefusesFailsAlone() {
        QFETCH(QString, engine);
        QFETCH(QString, stricter);
        const QString location = customerLocation(engine);
        QVERIFY(!location.isEmpty());
        QVERIFY(execute(engine, location, {stricter}));
        const auto store = OpenStore(location);
        QVERIFY(store);
        QVERIFY(store->saveRow(Row("before")).ok());
        const QString longName(41, u'x');
        const std::vector<CustomerRow> rows{Row("A1"), Row("A2", longName), Row("before"),
                                            Row("A3"), Row("A4", longName)};
        const QStringList expected{"added", "refused", "taken", "added", "refused"};
        QCOMPARE(BatchOutcomes(*store, rows, &CustomerStore::trialCommit), expected);
        QCOMPARE(store->rowCount(), 1);
        QCOMPARE(BatchOutcomes(*store, rows, &CustomerStore::commitBatch), expected);
        QCOMPARE(TestSupport::RegistrationIds(*store), (QStringList{"before", "A1", "A3"}));
        // Outside a batch the refusal comes with the save, with its reason.
        const StoreStatus alone = store->saveRow(Row("A5", longName));
        QCOMPARE(alone.error, StoreError::RowRefused);
        QVERIFY2(alone.message.contains(QStringLiteral("short_names")) ||
                     alone.message.contains(QStringLiteral("too long")),
                 qPrintable(alone.message));
    }

    // The file keeps a NUL character in a value; the server cannot, and refuses that row alone.
    void nulCharacter_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("kept");
        for (const QString& engine : Engines()) {
            QTest::newRow(qPrintable(engine)) << engine << (engine == kSqlite);
        }
    }
    void nulCharacter() {
        QFETCH(QString, engine);
        QFETCH(bool, kept);
        const auto store = OpenStore(customerLocation(engine));
        QVERIFY(store);
        QVERIFY(store->beginBatch().ok());
        QVERIFY(store->saveRow(Row("R5")).ok());
        const StoreStatus nul = store->saveRow(Row("R6", QStringLiteral("Ann") + QChar(0) + "Lee"));
        QCOMPARE(nul.ok(), kept);
        if (!kept) {
            QCOMPARE(nul.error, StoreError::RowRefused);
            QVERIFY(nul.isRowLevel());
            QVERIFY2(nul.message.contains(QStringLiteral("NUL")), qPrintable(nul.message));
        }
        QVERIFY(store->saveRow(Row("R7")).ok());
        QVERIFY(store->commitBatch().status.ok());
        QCOMPARE(store->rowCount(), kept ? 3 : 2);
    }
};

QTEST_GUILESS_MAIN(TestCustomerStore)
#include "tst_customerstore.moc"
