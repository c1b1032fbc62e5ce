/*
 * Qt tests for the backup history rules: search and favorite filtering with newest-first ordering,
 * display formatting, prompt preview truncation, and the delete-history form's validation and
 * deletion. Each `_data` function feeds rows to the slot of the same name, which reads them back
 * with `QFETCH`. The delete tests seed backups on disk, load them into a `BackupStore`, and then
 * drive `DeleteBackupHistoryForm` through its setters in the order a user would before reading
 * hints or running the deletion.
 */
#include "BackupTestSupport.h"
#include "backup/BackupDisplay.h"
#include "backup/BackupSearch.h"
#include "backup/DeleteBackupHistoryForm.h"

#include <QtTest>

using namespace BackupTestSupport;

namespace {
// Builds an in-memory record without touching disk; an empty `time` falls back to one fixed
// timestamp, so records built without a time still compare in a fixed order.
BackupZipPtr record(const QString &label, const QString &prompt, bool collected, const QString &time = {})
{
    auto r = std::make_shared<BackupZip>();
    r->user_label = label;
    r->user_prompt = prompt;
    r->collected = collected;
    LocalTime::parseIso(time.isEmpty() ? QStringLiteral("2025-01-01T00:00:00.000") : time, &r->created_time);
    return r;
}
} // namespace

class TestBackupHistoryRules : public QObject
{
    Q_OBJECT
private slots:
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        // Modes are stored as ints because the columns are declared as int; `search` casts them
        // back to the enums.
        const int both = int(SearchMode::both), title = int(SearchMode::title), prompt = int(SearchMode::prompt);
        const int all = int(FavoriteFilterMode::all);
        // With no text and no filter all three records appear, sorted by created time descending:
        // Beta is the latest, then ALPHA.zip, then gamma.
        QTest::newRow("empty shows all, newest first")
            << "" << both << all << QStringList{"Beta", "ALPHA.zip", "gamma"};
        QTest::newRow("case-insensitive inside a word") << "lph" << both << all << QStringList{"ALPHA.zip"};
        QTest::newRow("label mode ignores prompts") << "refactor" << title << all << QStringList{};
        QTest::newRow("both finds prompts") << "refactor" << both << all << QStringList{"Beta"};
        QTest::newRow("prompt mode ignores labels") << "alpha" << prompt << all << QStringList{};
        // The favorite filter follows the `collected` flag, and only gamma is built with it set.
        QTest::newRow("favorites only") << "" << both << int(FavoriteFilterMode::favoriteOnly) << QStringList{"gamma"};
        // "a" appears in all three labels, but gamma is collected and so drops out.
        QTest::newRow("non-favorites only")
            << "a" << both << int(FavoriteFilterMode::nonFavoriteOnly) << QStringList{"Beta", "ALPHA.zip"};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        // Records are listed out of time order, so the expected order can only come from sorting.
        const QList<BackupZipPtr> records{
            record(QStringLiteral("ALPHA.zip"), QStringLiteral("fix the bug"), false,
                   QStringLiteral("2025-01-02T00:00:00.000")),
            record(QStringLiteral("gamma"), QStringLiteral("Manual Backup"), true,
                   QStringLiteral("2025-01-01T00:00:00.000")),
            record(QStringLiteral("Beta"), QStringLiteral("Please REFACTOR"), false,
                   QStringLiteral("2025-01-03T00:00:00.000")),
        };
        QCOMPARE(labels(BackupSearch::historyList(records, text, SearchMode(mode), FavoriteFilterMode(filter))), shown);
    }

    void promptPreview_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("preview");
        // A 500-unit prompt is kept whole. At 501 units it is cut to 497 plus "...", so the
        // preview stays at 500.
        const QString x500(500, QLatin1Char('x'));
        QTest::newRow("500 units whole") << x500 << x500;
        QTest::newRow("501 on one line") << x500 + QLatin1Char('y')
                                         << QString(497, QLatin1Char('x')) + QStringLiteral("...");
        // Only three lines are kept; the third loses its newline and gets "..." appended.
        QTest::newRow("four lines keep three") << QStringLiteral("a\nb\nc\n") + x500 << QStringLiteral("a\nb\nc...");
        // Three lines pass the line rule, but at 504 units the length rule still cuts to 497 plus
        // "...".
        QTest::newRow("three lines cut by length")
            << QStringLiteral("a\nb\n") + x500
            << QString(QStringLiteral("a\nb\n") + x500).left(497) + QStringLiteral("...");
        // One over-long first line triggers the length cut even though there are four lines.
        QTest::newRow("long first lines cut")
            << x500 + QStringLiteral("\nb\nc\nd") << QString(497, QLatin1Char('x')) + QStringLiteral("...");
    }
    void promptPreview()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, preview);
        QCOMPARE(BackupDisplay::promptPreview(prompt), preview);
    }

    void valuesAsShown()
    {
        // Sizes are divided by 1024 and shown with two decimals, with no larger unit: 1536 gives
        // 1.50 and 10485760 gives 10240.00.
        QCOMPARE(BackupDisplay::formatBackupSize(0), QStringLiteral("0.00 KB"));
        QCOMPARE(BackupDisplay::formatBackupSize(1536), QStringLiteral("1.50 KB"));
        QCOMPARE(BackupDisplay::formatBackupSize(10485760), QStringLiteral("10240.00 KB"));
        LocalTime t;
        // A one-digit fraction of a second parses. Both formats drop it, and the details format
        // also drops the seconds.
        QVERIFY(LocalTime::parseIso(QStringLiteral("2025-03-05T14:07:09.5"), &t));
        QCOMPARE(BackupDisplay::historyTime(t), QStringLiteral("2025-03-05, 14:07:09"));
        QCOMPARE(BackupDisplay::detailsTime(t), QStringLiteral("Mar 05, 2025 14:07"));
        const QStringList four{"/a", "/b", "/c", "/d"};
        // Four or more paths show the first three plus "..."; three or fewer are returned
        // unchanged.
        QCOMPARE(BackupDisplay::pathPreview(four), (QStringList{"/a", "/b", "/c", "..."}));
        QCOMPARE(BackupDisplay::pathPreview(four.mid(0, 3)), four.mid(0, 3));
    }

    void deleteDialogKeepsTheLatestNonCollected()
    {
        BackupStore store;
        TestSupport::clearDataFolder();
        BackupZip r;
        // `r` is reused, so each seed gets the next day's time while `collected` stays false.
        for (int day : {1, 2, 3}) {
            LocalTime::parseIso(QStringLiteral("2025-01-0%1T00:00:00.000").arg(day), &r.created_time);
            seedBackup(QStringLiteral("v%1 day").arg(day), r);
        }
        // The starred seed keeps the last loop time; only its `collected` flag differs.
        r.collected = true;
        seedBackup(QStringLiteral("v0 starred"), r);
        loadAndWait(store);

        DeleteBackupHistoryForm form(store);
        // Because a collected backup exists, the form does not start in the non-collected scope,
        // and there its count is 1.
        QVERIFY(!form.isNonCollectedScope()); // collected backups exist
        QCOMPARE(form.availableCount(), 1);
        form.setTab(DeleteBackupHistoryForm::KeepLatestTab);
        form.setScope(true);
        // After switching to the non-collected scope, the hint counts the three non-collected
        // seeds.
        QCOMPARE(form.numberHint(), QStringLiteral("Available backups: 3"));
        form.setKeepLatestConfirmText(QStringLiteral("OK"));
        // Accepted confirm text alone is not enough; a number is also required.
        QVERIFY(!form.canDelete()); // no number yet
        form.setNumberText(QStringLiteral("1"));
        QVERIFY(form.canDelete());

        const DeleteBackupHistoryForm::Result result = form.runDeleteBackupHistory();
        QVERIFY(!result.isError);
        QCOMPARE(result.message, QStringLiteral("Kept latest 1 non-collected items and deleted others"));
        QStringList left = labels(store.backupList());
        left.sort();
        // The collected backup survives even though it is outside the scope. Listed labels carry a
        // ".zip" suffix.
        QCOMPARE(left, (QStringList{"v0 starred.zip", "v3 day.zip"}));
        // Deletion also removes the seeded entry from disk, not just from the store's list.
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/v1 day")));
    }

    void deleteDialogChecks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("canDelete");
        QTest::newRow("zero") << "0"
                              << "ok"
                              << "Number must be larger than 0" << false;
        // Both seeds are non-collected, so the limit is 2.
        QTest::newRow("above the scope") << "3"
                                         << "ok"
                                         << "Exceeds available: 2" << false;
        QTest::newRow("emptied") << ""
                                 << "ok"
                                 << "Please enter a number" << false;
        // Twenty digits cannot be read as a number, so a separate hint is shown rather than a
        // range message.
        QTest::newRow("too long") << "99999999999999999999"
                                  << "ok"
                                  << "Invalid number" << false;
        // A trailing space makes the confirm text fail while the number hint stays valid; "ok",
        // "Ok" and "OK" are all accepted.
        QTest::newRow("ok with a space") << "2"
                                         << "ok "
                                         << "Available backups: 2" << false;
        // Keeping every backup in the scope is still allowed.
        QTest::newRow("all of the scope") << "2"
                                          << "Ok"
                                          << "Available backups: 2" << true;
    }
    void deleteDialogChecks()
    {
        QFETCH(QString, number);
        QFETCH(QString, confirm);
        QFETCH(QString, hint);
        QFETCH(bool, canDelete);
        BackupStore store;
        TestSupport::clearDataFolder();
        seedBackup(QStringLiteral("v0 a"), BackupZip());
        seedBackup(QStringLiteral("v1 b"), BackupZip());
        loadAndWait(store);
        DeleteBackupHistoryForm form(store);
        QVERIFY(form.isNonCollectedScope()); // only non-collected backups
        form.setTab(DeleteBackupHistoryForm::KeepLatestTab);
        // A valid number is entered first, so each row's value, including the empty one, replaces
        // existing input.
        form.setNumberText(QStringLiteral("1"));
        form.setNumberText(number);
        form.setKeepLatestConfirmText(confirm);
        QCOMPARE(form.numberHint(), hint);
        QCOMPARE(form.canDelete(), canDelete);
        // The static check agrees with the rows: only the text with a trailing space is rejected.
        QCOMPARE(DeleteBackupHistoryForm::isConfirmTextAccepted(confirm), confirm != QLatin1String("ok "));

        // Switching tabs empties everything and disables "Delete".
        form.setTab(DeleteBackupHistoryForm::DeleteAllTab);
        QVERIFY(!form.canDelete());
        QVERIFY(form.numberText().isEmpty() && form.keepLatestConfirmText().isEmpty() && !form.numberError());
        // Only rows that could delete go on to test the delete-all tab with a fresh confirmation.
        if (canDelete) {
            form.setDeleteAllConfirmText(QStringLiteral("OK"));
            QVERIFY(form.canDelete());
            QCOMPARE(form.runDeleteBackupHistory().message, QStringLiteral("Deleted all non-collected items"));
            QVERIFY(store.backupList().isEmpty());
        }
    }

    void deleteDialogWithoutBackups()
    {
        // The store is never loaded, so it has no backups and deletion stays disabled even with
        // accepted text.
        BackupStore store;
        DeleteBackupHistoryForm form(store);
        QVERIFY(!form.isNonCollectedScope());
        form.setDeleteAllConfirmText(QStringLiteral("ok"));
        QVERIFY(!form.canDelete());
    }
};

// Uses a non-GUI application object, since the form is driven only through its methods.
QTEST_GUILESS_MAIN(TestBackupHistoryRules)
#include "tst_backuphistoryrules.moc"
