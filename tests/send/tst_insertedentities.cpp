/*
 * Checks that InsertedEntityEvent::fromMessage turns JSON into lists of text, and that
 * InsertedEntityModel makes chips only for paths that exist. It also checks that the model signals
 * only on a real change, keeps just the newest refresh, debounces bursts and reports removals to
 * the page by script. Each test builds its own model over m_activeTab and reads scripts back
 * through m_target. The file f.txt and the folder dir are made once and shared, while gone is
 * never created. Refreshes finish on a worker, so tests wait before reading entities().
 */
#include "FakeScriptTarget.h"
#include "TestSupport.h"
#include "send/InsertedEntityModel.h"
#include <QJsonObject>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Sets only the event name and the two lists; browser_id stays empty, and the model tests here
// never read it.
InsertedEntityEvent eventOf(const QStringList &content, const QStringList &paths)
{
    InsertedEntityEvent event;
    event.event = QStringLiteral("textarea_value_is_changed");
    event.inserted_entity_content = content;
    event.inserted_entity_path = paths;
    return event;
}

// Paths are tested on a worker: the chips are set once it is done.
bool refreshed(InsertedEntityModel &model, const InsertedEntityEvent &event)
{
    model.refreshInsertedEntities(event);
    // qWaitFor returns false once its default timeout passes, so a refresh that never ends fails
    // the QVERIFY around this call instead of hanging.
    return QTest::qWaitFor([&] { return !model.refreshing(); });
}

// Renders each chip as its type number and label, e.g. "2 Inserted path: <tmp>/f.txt"; the
// expectations below show 0 for folder structure, 1 for file content and 2 for a path.
QStringList describe(const QList<InsertedEntity> &entities)
{
    QStringList out;
    for (const InsertedEntity &e : entities)
        out.append(QString::number(int(e.type)) + QLatin1Char(' ') + e.label);
    return out;
}
} // namespace

class TestInsertedEntities : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    FakeScriptTarget m_activeTab;
    FakeScriptTarget *m_target = &m_activeTab;

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::writeFile(m_tmp.filePath(QStringLiteral("f.txt")), "x"));
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("dir"))));
    }

    // Lists keep their order and missing keys give empty values. A lone scalar becomes a one-item
    // list, and a numeric browser_id becomes its text, e.g. 12 to "12". Non-string array items
    // become their text, so null becomes "null".
    void parse_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("browserId");
        QTest::addColumn<QStringList>("content");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("lists")
            << QByteArray("{\"event\":\"e\",\"browser_id\":\"7\",\"inserted_entity_content\":[\"/a\",\"/b\"],"
                          "\"inserted_entity_path\":[\"/c\"]}")
            << "7" << QStringList{"/a", "/b"} << QStringList{"/c"};
        QTest::newRow("missing keys") << QByteArray("{}") << "" << QStringList() << QStringList();
        QTest::newRow("single values") << QByteArray("{\"browser_id\":12,\"inserted_entity_content\":\"/a\","
                                                     "\"inserted_entity_path\":3}")
                                       << "12" << QStringList{"/a"} << QStringList{"3"};
        QTest::newRow("elements in text form")
            << QByteArray("{\"browser_id\":1.5,\"inserted_entity_content\":[1,true,null,\"x\"]}") << "1.5"
            << QStringList{"1", "true", "null", "x"} << QStringList();
    }
    void parse()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, browserId);
        QFETCH(QStringList, content);
        QFETCH(QStringList, paths);
        const InsertedEntityEvent event = InsertedEntityEvent::fromMessage(QJsonDocument::fromJson(message).object());
        QCOMPARE(event.browser_id, browserId);
        QCOMPARE(event.inserted_entity_content, content);
        QCOMPARE(event.inserted_entity_path, paths);
    }

    void refreshBuildsChipsForWhatExists()
    {
        InsertedEntityModel model(m_activeTab);
        QSignalSpy changed(&model, &InsertedEntityModel::entitiesChanged);
        const QString f = m_tmp.filePath(QStringLiteral("f.txt")), d = m_tmp.filePath(QStringLiteral("dir")),
                      gone = m_tmp.filePath(QStringLiteral("gone"));
        // Content {d, gone, f} gives a folder-structure chip for d and a file-content chip for f.
        // Paths {gone, f, d} give path chips for f then d, and gone yields nothing. Content chips
        // come first, and each list keeps its given order.
        QVERIFY(refreshed(model, eventOf({d, gone, f}, {gone, f, d})));
        QCOMPARE(describe(model.entities()),
                 QStringList({"0 Inserted folder structure: " + d, "1 Inserted file content: " + f,
                              "2 Inserted path: " + f, "2 Inserted path: " + d}));
        QCOMPARE(changed.size(), 1);

        // The same types and paths again: no redraw.
        QVERIFY(refreshed(model, eventOf({d, f}, {f, gone, d})));
        QCOMPARE(changed.size(), 1);
        QVERIFY(refreshed(model, eventOf({f}, {})));
        QCOMPARE(changed.size(), 2);

        // Only the newest refresh counts, and none from before a removal brings a chip back.
        model.refreshInsertedEntities(eventOf({d}, {}));
        QVERIFY(refreshed(model, eventOf({}, {f})));
        QCOMPARE(describe(model.entities()), QStringList({"2 Inserted path: " + f}));
        // A refresh still running when clearAll is called must not refill the list; 100 ms gives
        // its worker time to finish.
        model.refreshInsertedEntities(eventOf({d}, {}));
        model.clearAll();
        QTest::qWait(100);
        QVERIFY(model.entities().isEmpty());
    }

    // Three calls within the debounce window leave entities() empty at first. They then give one
    // signal carrying only the last event, a path chip for d. Waiting twice kDebounceMs confirms
    // that no second refresh follows.
    void burstGivesOneRefreshWithTheLastEvent()
    {
        InsertedEntityModel model(m_activeTab);
        QSignalSpy changed(&model, &InsertedEntityModel::entitiesChanged);
        const QString f = m_tmp.filePath(QStringLiteral("f.txt")), d = m_tmp.filePath(QStringLiteral("dir"));
        model.onInsertedEntityEvent(eventOf({f}, {}));
        model.onInsertedEntityEvent(eventOf({d}, {}));
        model.onInsertedEntityEvent(eventOf({}, {d}));
        QVERIFY(model.entities().isEmpty());
        QTRY_COMPARE(changed.size(), 1);
        QTest::qWait(InsertedEntityModel::kDebounceMs * 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(describe(model.entities()), QStringList({"2 Inserted path: " + d}));
    }

    // Content {p1, p2} and path {p2} give three chips: content p1, structure p2 and path p2.
    // Removing index 1, the structure chip, sends one script for p2, and clearAll then sends one
    // script for the two left. Here the flag is true for content and structure chips and false for
    // the path chip.
    void removalTellsThePage()
    {
        InsertedEntityModel model(m_activeTab);
        const QString p1 = m_tmp.filePath(QStringLiteral("f.txt")), p2 = m_tmp.filePath(QStringLiteral("dir"));
        QVERIFY(refreshed(model, eventOf({p1, p2}, {p2})));
        // Drops anything run during the refresh so only removal scripts are compared.
        m_target->scripts.clear();

        model.removeEntity(1);
        QCOMPARE(model.entities().size(), 2);
        model.clearAll();
        QVERIFY(model.entities().isEmpty());
        const QStringList expected{QStringLiteral("_updateInsertedEntityOfTextArea([{\"deletedEntityPath\":\"") + p2 +
                                       QStringLiteral("\",\"deleteUtilTavrelune\":true}])"),
                                   QStringLiteral("_updateInsertedEntityOfTextArea([{\"deletedEntityPath\":\"") + p1 +
                                       QStringLiteral("\",\"deleteUtilTavrelune\":true},{\"deletedEntityPath\":\"") +
                                       p2 + QStringLiteral("\",\"deleteUtilTavrelune\":false}])")};
        QCOMPARE(m_target->scripts, expected);

        // Paths reach the page as JSON text.
        const QString escaped = QStringLiteral(
            "_updateInsertedEntityOfTextArea([{\"deletedEntityPath\":\"/a\\\"b\\\\\",\"deleteUtilTavrelune\":false}])");
        const QString script =
            InsertedEntityModel::updateScript({InsertedEntity::make(InsertedEntityType::entityPath, "/a\"b\\")});
        QCOMPARE(script, escaped);
    }

    // Clearing thousands of chips lists them off the UI thread, as JSON text the page reads.
    void clearingThousandsListsThemOffTheUiThread()
    {
        InsertedEntityModel model(m_activeTab);
        QStringList files;
        for (int i = 0; i < 600; ++i) {
            files << m_tmp.filePath(QStringLiteral("many/f\"") + QString::number(i));
            QVERIFY(TestSupport::writeFile(files.constLast(), "x"));
        }
        QVERIFY(refreshed(model, eventOf(files, {})));
        m_target->scripts.clear();
        model.clearAll();
        // The script arrives after clearAll returns, hence QTRY; a single script carries all 600
        // removals.
        QTRY_COMPARE(m_target->scripts.size(), 1);
        const QString script = m_target->scripts.constFirst();
        const QString opening = QString::fromLatin1(InsertedEntityModel::kRemovalOpening);
        QVERIFY(script.startsWith(opening) && script.endsWith(QStringLiteral("\"))")));
        // kRemovalOpening ends with the string literal's opening quote, and the script ends with
        // the closing quote and "))". The slice runs from that quote up to the last two
        // characters. Wrapped in brackets, it parses as a one-string JSON array, whose text is
        // then parsed again as the removal list.
        const QJsonDocument literal = QJsonDocument::fromJson(
            "[" + script.mid(opening.size() - 1, script.size() - opening.size() - 1).toUtf8() + "]");
        const QJsonArray list = QJsonDocument::fromJson(literal.array().at(0).toString().toUtf8()).array();
        QCOMPARE(list.size(), files.size());
        QCOMPARE(list.at(7).toObject().value(QStringLiteral("deletedEntityPath")).toString(), files.at(7));
        QVERIFY(list.at(7).toObject().value(QStringLiteral("deleteUtilTavrelune")).toBool());
    }
};

QTEST_GUILESS_MAIN(TestInsertedEntities)
#include "tst_insertedentities.moc"
