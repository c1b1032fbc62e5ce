/*
 * Drives the delete-backup-history dialog from a backup history page. Each test gets a fresh
 * backup set from init and seeds it with non-collected and collected backups. It opens the dialog
 * through the page's header button, or builds it directly. It then types into the fields with real
 * key clicks, so the dialog's validation runs as it would for a user. The delete tests check the
 * snack bar text, the labels left in the store and the removed backup folders.
 */
#include "BackupUiTestSupport.h"
#include "Screenshots.h"
#include "backup/ui/BackupHistoryHeaderButton.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/DeleteBackupHistoryDialog.h"
#include "shell/ui/Theme.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

using namespace BackupTestSupport;
using namespace BackupUiTestSupport;

namespace {
// `plain` backups that are not collected (one a day from Jan 1) and `starred` collected ones.
void seed(BackupStore &store, int plain, int starred)
{
    BackupZip r;
    // Indices start at 1, so the first `plain` backups are non-collected and the rest are
    // collected; seed(store, 3, 1) makes v1 B to v3 B plain and v4 B collected.
    for (int i = 1; i <= plain + starred; ++i) {
        r.collected = i > plain;
        r.user_label = QStringLiteral("day %1").arg(i);
        // The day is zero-padded to two digits (1 becomes "01") to fit the ISO form, giving each
        // backup a later creation time than the one before.
        LocalTime::parseIso(QStringLiteral("2025-01-%1T00:00:00.000").arg(i, 2, 10, QLatin1Char('0')), &r.created_time);
        seedBackup(QStringLiteral("v%1 B").arg(i), r);
    }
    loadAndWait(store);
}

DeleteBackupHistoryDialog *openDialog(BackupHistoryPage *page)
{
    qobject_cast<BackupHistoryHeaderButton *>(page->headerButton())->button()->click();
    // Null when no dialog has that object name or it is not a DeleteBackupHistoryDialog, which is
    // why the first test verifies the pointer before using it.
    return qobject_cast<DeleteBackupHistoryDialog *>(dialog(QStringLiteral("deleteBackupHistoryDialog")));
}

void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    // Key clicks add to the field's current text rather than replacing it, and the number and
    // confirm checks below rely on that.
    QTest::keyClicks(field, text);
}
} // namespace

class TestDeleteBackupHistoryDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }
    // Each test starts from a fresh backup set, so backups seeded by one test never carry over to
    // the next.
    void init() { renewBackups(m_backups); }

    void keepLatestDeletesTheOldestOfTheScope()
    {
        seed(m_backups->store, 3, 1);
        Host host;
        host.navigator->push(new BackupHistoryPage(m_backups->store));
        auto *page = top<BackupHistoryPage>(host);
        DeleteBackupHistoryDialog *d = openDialog(page);
        QVERIFY(d);
        QCOMPARE(d->tabBar()->currentIndex(), 0);
        QVERIFY(d->scopeOption(0, false)->isChecked()); // collected backups exist

        d->tabBar()->setCurrentIndex(1);
        d->scopeOption(1, true)->click();
        // Three, because only v1 B to v3 B are non-collected; the collected day 4 lies outside
        // this scope.
        QCOMPARE(d->numberHint()->text(), QStringLiteral("Available backups: 3"));
        type(d->numberField(), QStringLiteral("1"));
        QVERIFY(!d->deleteButton()->isEnabled());
        type(d->confirmField(1), QStringLiteral("OK"));
        QVERIFY(d->deleteButton()->isEnabled());
        Screenshots::save(d, QStringLiteral("delete-backup-history-dialog"));
        d->deleteButton()->click();

        QVERIFY(!dialog(QStringLiteral("deleteBackupHistoryDialog")));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Kept latest 1 non-collected items and deleted others"));
        // Keeping the latest 1 of the 3 non-collected backups deletes day 1 and day 2; sorting
        // makes the comparison independent of list order.
        QStringList left = labels(m_backups->store.backupList());
        left.sort();
        QCOMPARE(left, (QStringList{"day 3", "day 4"}));
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/v1 B")));
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/v2 B")));
    }

    void fieldsFollowTheForm()
    {
        seed(m_backups->store, 2, 0);
        Host host;
        host.navigator->push(new BackupHistoryPage(m_backups->store));
        DeleteBackupHistoryDialog *d = openDialog(top<BackupHistoryPage>(host));
        // Only non-collected backups: that scope is chosen and the other is unavailable.
        QVERIFY(d->scopeOption(0, true)->isChecked());
        QVERIFY(!d->scopeOption(0, false)->isEnabled());

        type(d->confirmField(0), QStringLiteral("ok "));
        QVERIFY(!d->confirmField(0)->property("accepted").toBool());
        QVERIFY(!d->deleteButton()->isEnabled());
        // Cleared first because type appends; without this the field would read "ok Ok".
        d->confirmField(0)->setText(QString());
        type(d->confirmField(0), QStringLiteral("Ok"));
        QVERIFY(d->confirmField(0)->property("accepted").toBool());
        QVERIFY(d->deleteButton()->isEnabled());

        // Switching tabs empties every field.
        d->tabBar()->setCurrentIndex(1);
        QVERIFY(d->confirmField(0)->text().isEmpty());
        QVERIFY(!d->deleteButton()->isEnabled());
        type(d->confirmField(1), QStringLiteral("ok"));
        // Only the digit survives the field's filtering, and zero is then rejected by the number
        // check.
        type(d->numberField(), QStringLiteral("-0x"));
        QCOMPARE(d->numberField()->text(), QStringLiteral("0")); // digits only
        QCOMPARE(d->numberHint()->text(), QStringLiteral("Number must be larger than 0"));
        QCOMPARE(d->numberHint()->palette().color(QPalette::WindowText), Theme::current().error);
        QVERIFY(!d->deleteButton()->isEnabled());
        // Appended to "0", the field reads "03", which is 3 and more than the two available.
        type(d->numberField(), QStringLiteral("3"));
        QCOMPARE(d->numberHint()->text(), QStringLiteral("Exceeds available: 2"));
        // Two backspaces empty "03", which brings up the hint for an empty field.
        QTest::keyClick(d->numberField(), Qt::Key_Backspace);
        QTest::keyClick(d->numberField(), Qt::Key_Backspace);
        QCOMPARE(d->numberHint()->text(), QStringLiteral("Please enter a number"));
        type(d->numberField(), QStringLiteral("2"));
        QVERIFY(d->deleteButton()->isEnabled());

        // Keeping as many as there are deletes nothing.
        d->deleteButton()->click();
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Kept latest 2 non-collected items and deleted others"));
        QCOMPARE(m_backups->store.backupList().size(), 2);
    }

    void withoutBackupsNothingCanBeDeleted()
    {
        Host host;
        // Nothing is seeded here, so the fresh store is empty and every scope option on both tabs
        // is disabled.
        DeleteBackupHistoryDialog d(&host.window, m_backups->store, 0, {});
        d.show();
        for (int tab : {0, 1}) {
            QVERIFY(!d.scopeOption(tab, false)->isEnabled());
            QVERIFY(!d.scopeOption(tab, true)->isEnabled());
            QVERIFY(!d.confirmField(tab)->isVisibleTo(&d));
        }
        QVERIFY(!d.deleteButton()->isEnabled());
    }

private:
    std::unique_ptr<Backups> m_backups;
};

QTEST_MAIN(TestDeleteBackupHistoryDialog)
#include "tst_deletebackuphistorydialog.moc"
