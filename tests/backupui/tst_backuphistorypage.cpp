/*
 * Drives the backup history page and its dialogs as a user would. Each slot writes backup folders
 * on disk with seedBackup, loads them into the store, pushes the page onto a Host's navigator,
 * then finds cards, tool buttons and dialogs by object name or text and checks what they show or
 * do. init replaces the whole Backups bundle before every slot, so records, outcome snack bars and
 * data-folder files never carry over. The helpers below list only cards that are built and
 * visible, find one by label and press its actions. Slots that change language or layout direction
 * set English, left to right, again before they end.
 */
#include "BackupUiTestSupport.h"
#include "Screenshots.h"
#include "backup/ui/BackupDetailsDialog.h"
#include "backup/ui/BackupHistoryButton.h"
#include "backup/ui/BackupHistoryCard.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupOutcomeSnackBars.h"
#include "backup/ui/BackupSearchButton.h"
#include "backup/ui/EditLabelDialog.h"
#include "backup/ui/InterruptedRestoreNotice.h"
#include "backup/ui/SearchBackupsDialog.h"
#include "shell/QtTranslations.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"

#include "common/JsonFile.h"
#include "common/PathRules.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace BackupTestSupport;
using namespace BackupUiTestSupport;

namespace {
// Builds a record with only label, prompt, star flag and creation time set, as the seeding and
// card checks need.
BackupZip record(const QString &label, const QString &time, const QString &prompt = {}, bool collected = false)
{
    BackupZip r;
    r.user_label = label;
    r.user_prompt = prompt;
    r.collected = collected;
    // The ISO text is parsed straight into created_time, which the page sorts by, newest first.
    LocalTime::parseIso(time, &r.created_time);
    return r;
}

// The list builds cards lazily, so this counts only cards built so far and visible to the page;
// unbuilt rows and cards the search hides are left out.
QList<BackupHistoryCard *> cards(BackupHistoryPage *page)
{
    QList<BackupHistoryCard *> shown;
    for (BackupHistoryCard *card : page->builtCards()) {
        if (card->isVisibleTo(page))
            shown.append(card);
    }
    return shown;
}

// Labels in display order, used to check sorting and filtering.
QStringList shownLabels(BackupHistoryPage *page)
{
    QStringList out;
    for (BackupHistoryCard *card : cards(page))
        out.append(card->record()->user_label);
    return out;
}

BackupHistoryCard *card(BackupHistoryPage *page, const QString &label)
{
    for (BackupHistoryCard *c : cards(page)) {
        if (c->record()->user_label == label)
            return c;
    }
    return nullptr;
}

void pressAction(QWidget *in, const char *name)
{
    // Fails with the button's object name when it is missing or disabled, instead of clicking a
    // null or inert button.
    auto *b = in->findChild<QToolButton *>(QLatin1String(name));
    QVERIFY2(b && b->isEnabled(), name);
    b->click();
}

BackupHistoryPage *openPage(Host &host, BackupStore &store)
{
    host.navigator->push(new BackupHistoryPage(store));
    return top<BackupHistoryPage>(host);
}

// Types the text, picks the mode and the filter, then presses Search, in the order a user would.
void search(BackupHistoryPage *page, const QString &text, const QString &mode, const QString &filter)
{
    SearchBackupsDialog *dialog = page->searchButton()->openDialog();
    dialog->field()->setPlainText(text);
    press(dialog, mode);
    press(dialog, filter);
    press(dialog, QStringLiteral("Search"));
}

// Where a label's text is drawn inside it: the bounds of what it paints.
QRect inkOf(QWidget *label)
{
    // Renders the label into a transparent image; only pixels with alpha above 64 count as ink, so
    // faint anti-aliased edges do not widen the bounds.
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Bounds start inverted (left at the width, right at -1) so the first inked pixel sets all
    // four.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // If nothing was inked, right stays -1 and a null rect comes back; otherwise the rect is in
    // the label's own coordinates.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

class TestBackupHistoryPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Scale and themes are set once for all slots, before any widget is built.
        Theme::applyScaleAndThemes();
        // Dates read the same whatever the system's language.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Each slot gets a new store and creator, so records and signal connections from earlier slots
    // are gone.
    void init() { renewBackups(m_backups); }

    void buttonLoadsRecordsShowsProgressAndOpensThePage()
    {
        seedBackup(QStringLiteral("v0 A"), record(QStringLiteral("A"), QStringLiteral("2025-01-01T00:00:00.000")));
        Host host;
        // The button starts reading the backups folder as soon as it exists, and shows a spinner
        // until the read ends.
        auto *button = new BackupHistoryButton(m_backups->store, &host.window);
        GlobalKeys::set(GlobalKeys::backupHistoryButton, button);
        QVERIFY(button->isShowingSpinner());
        // A backup that ends while the folder is being read stays listed.
        auto made =
            std::make_shared<BackupZip>(record(QStringLiteral("Made"), QStringLiteral("2025-01-05T00:00:00.000")));
        made->file_path = root() + QStringLiteral("/v9 Made/Made.zip");
        TestSupport::writeFile(made->file_path, "zip");
        // This record is added and finished while the read is still running, and must survive the
        // loaded list replacing the old one.
        m_backups->store.addRunningRecord(made);
        m_backups->store.finishRunningRecord(made);
        QTRY_VERIFY(!button->isShowingSpinner());
        QCOMPARE(sorted(labels(m_backups->store.backupList())), (QStringList{"A", "Made"}));
        // Removed again so that only A remains for the page checks below.
        m_backups->store.removeRecord(made);

        // Outcomes of backups: one snack bar each, and a pulse after a success.
        BackupCreator &creator = m_backups->creator;
        // renewBackups connected this creator to the snack bars, so emitting its signals directly
        // shows what a real backup outcome would.
        emit creator.backupSucceeded(QStringLiteral("Backup completed successfully."));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Backup completed successfully."));
        QVERIFY(button->isPulsing());
        emit creator.backupFailed(QStringLiteral("Exception: File does not exist: /x"));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Exception: File does not exist: /x"));
        QVERIFY(SnackBar::currentIsError());

        // Progress of two running backups adds up; it goes when none runs.
        BackupStore &store = m_backups->store;
        // Progress is reported per archive path: 1 of 4 and 3 of 4 together give 0.5, and -1.0
        // once no backup runs.
        store.beginOptionBackup(1);
        store.reportProgress(QStringLiteral("/z/1.zip"), 1, 4);
        store.reportProgress(QStringLiteral("/z/2.zip"), 3, 4);
        QCOMPARE(button->backupProgress(), 0.5);
        store.endOptionBackup(1);
        QCOMPARE(button->backupProgress(), -1.0);

        // The folder is watched only while the page is open.
        QVERIFY(!store.isWatchingBackupsFolder());
        button->button()->click();
        auto *page = top<BackupHistoryPage>(host);
        QVERIFY(page);
        QVERIFY(store.isWatchingBackupsFolder());
        QTRY_COMPARE(shownLabels(page), QStringList{"A"});
        // A backup written to disk while the page is open is picked up by the watch and shown
        // first, being the newest.
        seedBackup(QStringLiteral("v1 B"), record(QStringLiteral("B"), QStringLiteral("2025-01-02T00:00:00.000")));
        QTRY_COMPARE(shownLabels(page), (QStringList{"B", "A"}));
        host.navigator->pop();
        QTRY_VERIFY(!store.isWatchingBackupsFolder());
    }

    void cardsAndDetailsShowTheRecord()
    {
        BackupZip alpha =
            record(QStringLiteral("Alpha"), QStringLiteral("2025-03-05T14:07:09.000"), QString(501, QLatin1Char('x')));
        // 1536 bytes / 1024 = 1.50 KB, with two decimals.
        alpha.size = 1536;
        alpha.allowed_folders = {"/f1", "/f2", "/f3", "/f4"};
        seedBackup(QStringLiteral("v0 Alpha"), alpha);
        BackupZip beta =
            record(QStringLiteral("Beta"), QStringLiteral("2025-03-06T08:00:00.000"), QStringLiteral("short"));
        beta.allowed_folders = {"/a", "/b", "/c"};
        beta.allowed_files = {"/n.md"};
        seedBackup(QStringLiteral("v1 Beta"), beta);
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);
        QCOMPARE(shownLabels(page), (QStringList{"Beta", "Alpha"}));

        const QStringList alphaTexts = texts(card(page, QStringLiteral("Alpha")));
        // The card shows the size, the time in the card's format, the first three of four folders
        // then "...", "None" for no files, and the prompt cut to 497 characters plus "..." (500 in
        // all); left(40) keeps a failure message short.
        for (const QString &shown : QStringList{QStringLiteral("1.50 KB"), QStringLiteral("2025-03-05, 14:07:09"),
                                                QStringLiteral("/f1\n/f2\n/f3\n..."), QStringLiteral("None"),
                                                QString(QString(497, QLatin1Char('x')) + QStringLiteral("..."))})
            QVERIFY2(alphaTexts.contains(shown), qPrintable(shown.left(40)));
        const QStringList betaTexts = texts(card(page, QStringLiteral("Beta")));
        QVERIFY(betaTexts.contains(QStringLiteral("/a\n/b\n/c")));
        QVERIFY(betaTexts.contains(QStringLiteral("/n.md")));
        // Beta's size was never set, so it reads as 0.00 KB.
        QVERIFY(betaTexts.contains(QStringLiteral("0.00 KB")));

        // A backup being made has no actions, and no restore starts meanwhile.
        BackupStore &store = m_backups->store;
        auto running =
            std::make_shared<BackupZip>(record(QStringLiteral("Gamma"), QStringLiteral("2025-03-07T00:00:00.000")));
        // A processing record shows a spinner instead of actions, and while it exists any restore
        // is refused with a snack bar and no dialog.
        running->is_processing = true;
        store.addRunningRecord(running);
        QTRY_COMPARE(shownLabels(page).first(), QStringLiteral("Gamma"));
        QVERIFY(!card(page, QStringLiteral("Gamma"))->findChild<QToolButton *>(QStringLiteral("restoreBackup")));
        QVERIFY(card(page, QStringLiteral("Gamma"))->findChild<QToolButton *>(QStringLiteral("processingSpinner")));
        Screenshots::save(&host.window, QStringLiteral("backup-history-page"));
        pressAction(card(page, QStringLiteral("Alpha")), "restoreBackup");
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Cannot restore: One or more backups are still processing."));
        QVERIFY(!dialog());
        // Finished and removed so it does not disturb the details checks below.
        store.finishRunningRecord(running);
        store.removeRecord(running);

        // Details show everything, with the time in en_US.
        pressAction(card(page, QStringLiteral("Alpha")), "viewDetails");
        auto *details = top<BackupDetailsDialog>(host);
        QVERIFY(details);
        const QStringList detailTexts = texts(details);
        QVERIFY(detailTexts.contains(QStringLiteral("Mar 05, 2025 14:07")));
        QVERIFY(detailTexts.contains(QStringLiteral("/f1\n/f2\n/f3\n/f4")));
        QVERIFY(detailTexts.contains(QString(501, QLatin1Char('x'))));
        pressAction(details, "toggleCollected");
        QVERIFY(details->detailsCollected());
        // Which index Alpha takes in backupList is not checked, so either record being starred is
        // accepted.
        QVERIFY(store.backupList().at(0)->collected || store.backupList().at(1)->collected);
        host.navigator->pop();
        // After the details close, the card's own star catches up with the change.
        QTRY_VERIFY(card(page, QStringLiteral("Alpha"))
                        ->findChild<QToolButton *>(QStringLiteral("toggleCollected"))
                        ->property("collected")
                        .toBool());
    }

    // Each value of a card, and of the details, starts beside its icon on the side the page reads
    // from: at the icon's right in English, at its left in a right-to-left language.
    void valuesSitBesideTheirIcons_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void valuesSitBesideTheirIcons()
    {
        QFETCH(Qt::LayoutDirection, direction);
        BackupZip alpha = record(QStringLiteral("Alpha"), QStringLiteral("2025-03-05T14:07:09.000"),
                                 QStringLiteral("a short prompt"));
        alpha.allowed_folders = {QStringLiteral("/home/me/project")};
        seedBackup(QStringLiteral("v0 Alpha"), alpha);
        loadAndWait(m_backups->store);
        qApp->setLayoutDirection(direction);
        // The guard puts the direction back to left to right even when a check returns early.
        const auto leftToRightAgain = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);
        QTRY_VERIFY(card(page, QStringLiteral("Alpha")));
        const auto check = [&](QWidget *in) {
            const QList<QLabel *> values = in->findChildren<QLabel *>(QStringLiteral("recordValue"));
            // A card and the details each hold six value labels.
            QCOMPARE(values.size(), 6);
            for (QLabel *value : values) {
                QLabel *icon = nullptr;
                // A value's icon is the other label directly under the same parent.
                for (QLabel *l : value->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                    if (l != value)
                        icon = l;
                }
                QVERIFY(icon);
                const QRect iconAt(icon->mapTo(&host.window, QPoint()), icon->size());
                const QRect text = inkOf(value).translated(value->mapTo(&host.window, QPoint()));
                // The gap runs from the icon's near edge to the first inked pixel, in window
                // coordinates: in left to right, an icon ending at x 40 with ink starting at 47
                // gives 47 - 1 - 40 = 6.
                const int gap =
                    direction == Qt::RightToLeft ? iconAt.left() - 1 - text.right() : text.left() - 1 - iconAt.right();
                // The gap may not be negative (text over the icon) nor wider than the 8-unit
                // spacing plus 4 pixels of slack.
                QVERIFY2(gap >= 0 && gap <= UiMetrics::px(8) + 4,
                         qPrintable(value->text() + QStringLiteral(": ") + QString::number(gap)));
            }
        };
        check(card(page, QStringLiteral("Alpha")));
        // A QVERIFY inside the lambda returns only from the lambda, so the failure flag is checked
        // here before going on.
        if (QTest::currentTestFailed())
            return;
        Screenshots::save(&host.window,
                          QStringLiteral("backup-history-values-") +
                              (direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr")));
        pressAction(card(page, QStringLiteral("Alpha")), "viewDetails");
        auto *details = top<BackupDetailsDialog>(host);
        QVERIFY(details);
        QTRY_VERIFY(details->isVisible());
        check(details);
    }

    void aStarOrANewLabelChangesOnlyItsOwnCard()
    {
        // Four backups, B0 to B3, dated the first to the fourth of January, shown newest first.
        for (int i = 0; i < 4; ++i)
            seedBackup(QStringLiteral("v%1 B%1").arg(i),
                       record(QStringLiteral("B%1").arg(i), QStringLiteral("2025-01-0%1T00:00:00.000").arg(i + 1)));
        loadAndWait(m_backups->store);
        BackupStore &store = m_backups->store;
        Host host;
        BackupHistoryPage *page = openPage(host, store);
        QTRY_COMPARE(shownLabels(page), (QStringList{"B3", "B2", "B1", "B0"}));
        // A QPointer turns null when its widget is deleted, so any rebuild of the list would show
        // below.
        QList<QPointer<QWidget>> widgets; // every widget of the list as it stands
        QWidget *body = page->findChild<QWidget *>(QStringLiteral("historyBody"));
        for (QWidget *w : body->findChildren<QWidget *>())
            widgets.append(w);
        QSignalSpy listChanged(&store, &BackupStore::backupListChanged);
        QSignalSpy recordChanged(&store, &BackupStore::backupRecordChanged);
        // The program's own save comes back through the folder watcher; here it is reported at
        // once, as the watcher would, and read to the end.
        const auto saved = [&](BackupHistoryCard *c, const char *key, const QString &value) {
            const QString json = PathRules::dirName(c->record()->file_path) + QStringLiteral("/backup.json");
            const auto stored = [json, key] {
                const OrderedJson j = JsonFile::read(json).json;
                return j.contains(key) ? QString::fromStdString(j[key].dump()) : QString();
            };
            QTRY_COMPARE(stored(), value);
            store.reloadBackupRecord(json);
            QTRY_COMPARE(store.pendingRecordReads(), 0);
        };

        BackupHistoryCard *starred = card(page, QStringLiteral("B2"));
        pressAction(starred, "toggleCollected");
        // A bool is written as JSON true, so the text compared is "true".
        saved(starred, "collected", QStringLiteral("true"));
        QVERIFY(starred->findChild<QToolButton *>(QStringLiteral("toggleCollected"))->property("collected").toBool());

        BackupHistoryCard *renamed = card(page, QStringLiteral("B1"));
        pressAction(renamed, "editLabel");
        auto *edit = qobject_cast<EditLabelDialog *>(dialog(QStringLiteral("editLabelDialog")));
        QVERIFY(edit);
        edit->field()->setText(QStringLiteral("Renamed"));
        press(edit, QStringLiteral("Save"));
        QTRY_VERIFY(!dialog(QStringLiteral("editLabelDialog")));
        // A string is written with its quotes, hence the escaped quotes in the expected text.
        saved(renamed, "user_label", QStringLiteral("\"Renamed\""));
        QVERIFY(texts(renamed).contains(QStringLiteral("Renamed")));
        QCoreApplication::processEvents();

        // One change each, told once; no card, old or new, was built again.
        QCOMPARE(recordChanged.count(), 2);
        QCOMPARE(listChanged.count(), 0);
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("historyBody")), body);
        QCOMPARE(shownLabels(page), (QStringList{"B3", "B2", "Renamed", "B0"}));
        for (const QPointer<QWidget> &w : std::as_const(widgets))
            QVERIFY(w);
        QCOMPARE(body->findChildren<BackupHistoryCard *>().size(), 4);
    }

    // Cards built as the list scrolls take their place in the Tab order: after the card above them
    // and before the card below, whichever was built first.
    void tabGoesThroughTheCardsInListOrderAfterScrolling()
    {
        // Sixteen records at minutes 00 to 15 of one day: T15 is newest and shown first, so index
        // 0 is T15 and index 15 is T0.
        const int count = 16;
        for (int i = 0; i < count; ++i)
            seedBackup(QStringLiteral("v%1 T%1").arg(i),
                       record(QStringLiteral("T%1").arg(i),
                              QStringLiteral("2025-01-01T00:%1:00.000").arg(i, 2, 10, QLatin1Char('0'))));
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);
        QTRY_COMPARE(shownLabels(page).value(0), QStringLiteral("T15"));
        auto *body = page->findChild<LazyCardColumn *>(QStringLiteral("historyBody"));
        QVERIFY(body);
        // The scroll area is two parents above the card column.
        QScrollBar *bar = qobject_cast<QScrollArea *>(body->parentWidget()->parentWidget())->verticalScrollBar();
        const auto button = [&](int index, const char *name) {
            QWidget *c = body->cardAt(index);
            return c ? c->findChild<QToolButton *>(QLatin1String(name)) : nullptr;
        };
        // A card's delete button is its last Tab stop and the next card's restore button its
        // first; Tab must go forward between them and Backtab back.
        const auto tabsFrom = [&](int k) {
            QToolButton *last = button(k, "deleteBackup");
            QVERIFY(last && button(k + 1, "restoreBackup"));
            last->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(last, Qt::Key_Tab);
            QCOMPARE(host.window.focusWidget(), button(k + 1, "restoreBackup"));
            QTest::keyClick(host.window.focusWidget(), Qt::Key_Backtab);
            QCOMPARE(host.window.focusWidget(), last);
            host.window.focusWidget()->clearFocus();
        };
        // Scrolled until the end is built (the range settles as cards are measured).
        QTRY_VERIFY((bar->setValue(bar->maximum()), body->cardAt(count - 1) && !body->cardAt(0)));
        // count - 2 = 14 checks Tab between cards 14 and 15.
        tabsFrom(count - 2);
        // Back up a little at a time: a card is built above ones built before it.
        int first = count - 1;
        // Walks up to the topmost card still built.
        while (body->cardAt(first - 1))
            --first;
        // Scrolls up 20 pixels per retry until the card above is built, after the ones below it,
        // and then checks Tab between the two.
        QTRY_VERIFY((bar->setValue(bar->value() - 20), body->cardAt(first - 1)));
        tabsFrom(first - 1);
    }

    void searchFiltersTheList_data()
    {
        // Each row gives the text typed, the mode and filter buttons pressed, and the labels
        // expected, newest first.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        // "report" matches the label Report.zip and the prompt "sum the REPORT totals", so case is
        // ignored.
        QTest::newRow("both, any case") << "report"
                                        << "Both"
                                        << "All" << QStringList{"Notes", "Report.zip"};
        QTest::newRow("label only") << "report"
                                    << "Label"
                                    << "All" << QStringList{"Report.zip"};
        QTest::newRow("prompt only") << "report"
                                     << "Prompt"
                                     << "All" << QStringList{"Notes"};
        // PORT is found inside "Report"; Notes' prompt also matches, but Notes is starred, so
        // Non-fav drops it.
        QTest::newRow("inside a word") << "PORT"
                                       << "Both"
                                       << "Non-fav" << QStringList{"Report.zip"};
        // Blanks are taken as no text, so all three show.
        QTest::newRow("blanks apply as empty") << "   "
                                               << "Both"
                                               << "All" << QStringList{"misc", "Notes", "Report.zip"};
        // Only Notes and misc were seeded as starred.
        QTest::newRow("favorites only") << ""
                                        << "Both"
                                        << "Favorites" << QStringList{"misc", "Notes"};
        QTest::newRow("nothing matches") << "zzz"
                                         << "Both"
                                         << "All" << QStringList{};
    }

    void searchFiltersTheList()
    {
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        seedBackup(QStringLiteral("v0 Report"),
                   record(QStringLiteral("Report.zip"), QStringLiteral("2025-01-01T00:00:00.000"),
                          QStringLiteral("fix the parser")));
        seedBackup(QStringLiteral("v1 Notes"),
                   record(QStringLiteral("Notes"), QStringLiteral("2025-01-02T00:00:00.000"),
                          QStringLiteral("sum the REPORT totals"), true));
        seedBackup(QStringLiteral("v2 misc"),
                   record(QStringLiteral("misc"), QStringLiteral("2025-01-03T00:00:00.000"), QString(), true));
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);

        search(page, text, mode, filter);
        QVERIFY(!dialog(QStringLiteral("searchBackupsDialog")));
        QTRY_COMPARE(shownLabels(page), shown);
        // An applied search labels the button "Result".
        QVERIFY(page->searchButton()->isSearchApplied());
        QCOMPARE(page->searchButton()->findChild<QToolButton *>()->text(), QStringLiteral("Result"));
        // The empty-result text shows exactly when no card is left.
        QCOMPARE(texts(page).contains(QStringLiteral("No results found.")), shown.isEmpty());
    }

    void cancelKeepsTheSearchAndClearEndsIt()
    {
        seedBackup(QStringLiteral("v0 A"), record(QStringLiteral("Alpha"), QStringLiteral("2025-01-01T00:00:00.000")));
        seedBackup(QStringLiteral("v1 B"), record(QStringLiteral("Beta"), QStringLiteral("2025-01-02T00:00:00.000"),
                                                  QStringLiteral("alpha in the prompt")));
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);
        QVERIFY(!page->searchButton()->isSearchApplied());
        // In Label mode only Alpha matches, even though Beta's prompt holds "alpha".
        search(page, QStringLiteral("alpha"), QStringLiteral("Label"), QStringLiteral("All"));
        QTRY_COMPARE(shownLabels(page), QStringList{"Alpha"});

        SearchBackupsDialog *dialog = page->searchButton()->openDialog();
        // The reopened dialog shows the applied mode, Label being SearchMode::title.
        QCOMPARE(dialog->selectedMode(), SearchMode::title);
        Screenshots::save(dialog, QStringLiteral("search-backups-dialog"));
        dialog->field()->setPlainText(QStringLiteral("typed"));
        press(dialog, QStringLiteral("Prompt"));
        // Cancel leaves the applied search and its mode as they were, though the typed text is
        // kept for the next opening.
        press(dialog, QStringLiteral("Cancel"));
        QCoreApplication::processEvents();
        QCOMPARE(shownLabels(page), QStringList{"Alpha"});
        QCOMPARE(page->searchMode(), SearchMode::title);

        dialog = page->searchButton()->openDialog();
        QCOMPARE(dialog->field()->toPlainText(), QStringLiteral("typed"));
        QCOMPARE(dialog->selectedMode(), SearchMode::title);
        // Clear Search shows every backup again and empties both the button's text and the field.
        press(dialog, QStringLiteral("Clear Search"));
        QTRY_COMPARE(shownLabels(page), (QStringList{"Beta", "Alpha"}));
        QVERIFY(!page->searchButton()->isSearchApplied());
        QVERIFY(page->searchButton()->findChild<QToolButton *>()->text().isEmpty());
        dialog = page->searchButton()->openDialog();
        QVERIFY(dialog->field()->toPlainText().isEmpty());
        // With no search applied there is no Clear Search button.
        QVERIFY(!button(dialog, QStringLiteral("Clear Search")));
        dialog->close();

        // A new page starts without a search.
        host.navigator->pop();
        // The search belongs to the page, so a newly pushed page shows every backup.
        page = openPage(host, m_backups->store);
        QCOMPARE(shownLabels(page), (QStringList{"Beta", "Alpha"}));
    }

    // The dialog is as tall as what it holds: every choice shows whole, with no scroll bar.
    void theSearchDialogShowsEveryChoice_data()
    {
        QTest::addColumn<int>("language");
        // One left-to-right and one right-to-left language.
        QTest::newRow("en") << int(LocaleCode::en);
        QTest::newRow("ar") << int(LocaleCode::ar);
    }
    void theSearchDialogShowsEveryChoice()
    {
        QFETCH(int, language);
        UserPreferences::language = LocaleCode(language);
        LiveAppearance::applyLayoutDirection();
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);
        SearchBackupsDialog *dialog = page->searchButton()->openDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *scroll = dialog->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // QTRY because the dialog's size settles only after it is shown.
        QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
        const QRect shown = scroll->viewport()->rect();
        // Every choice must lie wholly inside the visible viewport.
        for (QPushButton *choice : dialog->choices()) {
            const QRect at(choice->mapTo(scroll->viewport(), QPoint()), choice->size());
            QVERIFY2(shown.contains(at), qPrintable(choice->text()));
        }
        Screenshots::save(dialog, QStringLiteral("search-backups-dialog-") +
                                      UserPreferences::localeName(LocaleCode(language)));
        dialog->close();
        // English and left to right again for the slots that follow.
        UserPreferences::language = LocaleCode::en;
        LiveAppearance::applyLayoutDirection();
    }

    // Tab moves on from the search text to the first choice, and each row of choices says which
    // one is taken; Space takes another.
    void theSearchDialogByKeys()
    {
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);
        SearchBackupsDialog *dialog = page->searchButton()->openDialog();
        QPlainTextEdit *field = dialog->field();
        // The search field's accessible name is the translated dialog title.
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
                 translate(QStringLiteral("Search Backups")));
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, QStringLiteral("abc"));
        // Tab moves focus on instead of typing a tab, so the text stays "abc".
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->toPlainText(), QStringLiteral("abc"));
        QCOMPARE(dialog->focusWidget(), dialog->choices().constFirst());
        const auto taken = [dialog] {
            QList<bool> out;
            for (QPushButton *choice : dialog->choices()) {
                const QAccessible::State state = QAccessible::queryAccessibleInterface(choice)->state();
                out << (state.checkable && state.checked);
            }
            return out;
        };
        // Six choices in two rows of three; the first of each row is taken at the start.
        QCOMPARE(taken(), (QList<bool>{true, false, false, true, false, false}));
        QPushButton *prompt = dialog->choices().at(2);
        prompt->setFocus(Qt::OtherFocusReason);
        // Space on the third choice takes it and frees the first, leaving the second row as it
        // was; the third choice is prompt mode.
        QTest::keyClick(prompt, Qt::Key_Space);
        QCOMPARE(taken(), (QList<bool>{false, false, true, true, false, false}));
        QCOMPARE(dialog->selectedMode(), SearchMode::prompt);
        dialog->close();
    }

    void restoreThroughThePage()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "old");
        // backUp returns an empty string on success and adds the Proj.zip backup of the folder.
        QCOMPARE(m_backups->backUp(BackupPathOption{1, QStringLiteral("Proj"), {folder}, {}, {}}), QString());
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "edited");
        TestSupport::writeFile(folder + QStringLiteral("/new.txt"), "new");
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);

        pressAction(card(page, QStringLiteral("Proj.zip")), "restoreBackup");
        QDialog *confirm = dialogTitled(QStringLiteral("Confirm Restore"));
        QVERIFY(confirm);
        QVERIFY(texts(confirm).contains(QStringLiteral("Are you sure you want to restore Proj.zip?")));
        // The question names the folders it replaces.
        QLabel *replaced = confirm->findChild<QLabel *>(QStringLiteral("replacedFolders"));
        QVERIFY(replaced);
        // The question lists the folder it replaces, and has no files label because the option
        // named no files.
        QCOMPARE(replaced->text(), folder);
        QVERIFY(!confirm->findChild<QLabel *>(QStringLiteral("replacedFiles")));
        press(confirm, QStringLiteral("Restore"));
        QDialog *progress = dialog(QStringLiteral("restoreProgress"));
        QVERIFY(progress);
        QVERIFY(texts(progress).contains(QStringLiteral("Restoring backup...")));
        // Escape does not close the progress dialog while the restore runs.
        QTest::keyClick(progress, Qt::Key_Escape); // cannot be dismissed
        QVERIFY(progress->isVisible());
        QTRY_VERIFY2(SnackBar::currentText().startsWith(
                         QStringLiteral("Restored Proj.zip successfully. What it replaced is in the Trash (")),
                     qPrintable(SnackBar::currentText()));
        QVERIFY(!dialog(QStringLiteral("restoreProgress")));
        // new.txt is gone and a.txt reads "old" again; what was replaced went to the Trash, as the
        // message says.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"a.txt"});
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("/a.txt")), QByteArray("old"));

        // From the details page, after its own confirmation.
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "edited again");
        pressAction(card(page, QStringLiteral("Proj.zip")), "viewDetails");
        pressAction(top<BackupDetailsDialog>(host), "restoreBackup");
        press(dialogTitled(QStringLiteral("Confirm Restore")), QStringLiteral("Restore"));
        QTRY_COMPARE(TestSupport::readFile(folder + QStringLiteral("/a.txt")), QByteArray("old"));
        QTRY_VERIFY(!dialog());
        // The details page stays open once that restore ends.
        QVERIFY(top<BackupDetailsDialog>(host)); // stays open
    }

    void anInterruptedRestoreIsFinishedAndToldOnce_data()
    {
        // Each row gives a language code and the expected message, with %s where the folder path
        // goes.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("en") << "en"
                            << "The restore of %s was interrupted and has been completed.";
        QTest::newRow("tw") << "tw"
                            << "%s 的還原曾被中斷，現已完成。";
        QTest::newRow("ar") << "ar"
                            << "توقفت استعادة %s قبل اكتمالها، وقد اكتملت الآن.";
    }

    // A restore cut short between its renames is finished at start, and the user is told once,
    // in a message naming the folder, in the chosen language (Qt's button too), the path reading
    // left to right.
    void anInterruptedRestoreIsFinishedAndToldOnce()
    {
        QFETCH(QString, language);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        // The staged folder sits beside the target under a dot name, with the same hex suffix as
        // the swap file.
        const QString staged = dir.filePath(QStringLiteral(".project.tavrelune-restore-0123456789ab"));
        BackupZip stored = record(QStringLiteral("P"), QStringLiteral("2025-01-01T00:00:00.000"));
        stored.allowed_folders = {folder};
        seedBackup(QStringLiteral("v0 P"), stored);
        TestSupport::writeFile(staged + QStringLiteral("/a.txt"), "restored");
        // The journal stops in the swapping phase with one folder stage whose target did not
        // exist, so resumeAtStart must move the staged folder into place.
        const QByteArray swap = "{\"phase\":\"swapping\",\"stages\":[{\"target\":\"" + QFile::encodeName(folder) +
                                "\",\"staged\":\"" + QFile::encodeName(staged) +
                                "\",\"folder\":true,\"merge\":false,\"existed\":false}]}";
        TestSupport::writeFile(TestSupport::dataFolder() + QStringLiteral("/restore-swap-0123456789ab.json"), swap);
        // The language preference file is written first, so the notice comes up in that language.
        TestSupport::writeFile(TestSupport::dataPath(QLatin1String(UserPreferences::kFileName)),
                               "{\"language\":\"" + language.toUtf8() + "\"}");
        QObject context;
        const auto notices = [] {
            QList<QMessageBox *> boxes;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    boxes.append(box);
            }
            return boxes;
        };

        InterruptedRestoreNotice::resumeAtStart(&context);
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("/a.txt")), QByteArray("restored"));
        QVERIFY(!QFileInfo::exists(staged));
        // The notice may come up after the call returns, hence QTRY; exactly one box must show.
        QTRY_COMPARE(notices().size(), 1);
        QMessageBox *box = notices().first();
        // In Arabic the path is isolated so that it reads left to right.
        const QString path = language == QLatin1String("ar") ? QChar(0x2066) + folder + QChar(0x2069) : folder;
        QCOMPARE(box->text(), told.replace(QStringLiteral("%s"), path));
        // In other languages Qt's own Ok button is translated too, so, with the & mnemonic
        // removed, it must not start with "OK".
        if (language != QLatin1String("en"))
            QVERIFY2(!box->button(QMessageBox::Ok)->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("OK")),
                     qPrintable(box->button(QMessageBox::Ok)->text()));
        QCOMPARE(box->layoutDirection(), language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        box->close();
        QTRY_COMPARE(notices().size(), 0);

        // A second call finds nothing to resume, so no notice appears within 50 ms.
        InterruptedRestoreNotice::resumeAtStart(&context);
        QTest::qWait(50);
        QCOMPARE(notices().size(), 0);
        // Language, Qt translations and the preference file go back to English for later slots.
        UserPreferences::language = LocaleCode::en;
        QtTranslations::use(LocaleCode::en);
        QFile::remove(TestSupport::dataPath(QLatin1String(UserPreferences::kFileName)));
    }

    void editLabelAndDelete()
    {
        seedBackup(QStringLiteral("v0 A"), record(QStringLiteral("A"), QStringLiteral("2025-01-01T00:00:00.000")));
        seedBackup(QStringLiteral("v1 B"), record(QStringLiteral("B"), QStringLiteral("2025-01-02T00:00:00.000")));
        // Taken.zip already sits in B's folder, so renaming B to Taken must clash.
        TestSupport::writeFile(root() + QStringLiteral("/v1 B/Taken.zip"), "other");
        loadAndWait(m_backups->store);
        Host host;
        BackupHistoryPage *page = openPage(host, m_backups->store);

        pressAction(card(page, QStringLiteral("A")), "editLabel");
        auto *edit = qobject_cast<EditLabelDialog *>(dialog(QStringLiteral("editLabelDialog")));
        QVERIFY(edit);
        QCOMPARE(edit->field()->text(), QStringLiteral("A"));
        // Surrounding spaces are trimmed: the label becomes "Renamed" and the archive is renamed
        // to v0 A/Renamed.zip.
        edit->field()->setText(QStringLiteral("  Renamed  "));
        press(edit, QStringLiteral("Save"));
        // The record is saved in a worker; the dialog closes once it is.
        QTRY_VERIFY(!dialog(QStringLiteral("editLabelDialog")));
        QTRY_COMPARE(sorted(shownLabels(page)), (QStringList{"B", "Renamed"}));
        QVERIFY(QFileInfo::exists(root() + QStringLiteral("/v0 A/Renamed.zip")));

        // A failed rename keeps the dialog open with the store's message; a blank one does nothing.
        pressAction(card(page, QStringLiteral("B")), "editLabel");
        edit = qobject_cast<EditLabelDialog *>(dialog(QStringLiteral("editLabelDialog")));
        edit->field()->setText(QStringLiteral("Taken"));
        press(edit, QStringLiteral("Save"));
        // The clash is told in a snack bar while the dialog stays open for another try.
        QCOMPARE(SnackBar::currentText(), QStringLiteral("A backup with this name already exists"));
        QVERIFY(edit->isVisible());
        // A blank label saves nothing and leaves the dialog open.
        edit->field()->setText(QStringLiteral("   "));
        press(edit, QStringLiteral("Save"));
        QVERIFY(edit->isVisible());
        press(edit, QStringLiteral("Cancel"));
        QVERIFY(!dialog());

        // A delete that fails closes the question and says why; the backup stays listed.
        const QString zipB = card(page, QStringLiteral("B"))->record()->file_path;
        // B's archive is replaced by a folder that has something inside, so deleting it fails.
        QVERIFY(QFile::remove(zipB) && QDir().mkpath(zipB + QStringLiteral("/inside")));
        pressAction(card(page, QStringLiteral("B")), "deleteBackup");
        press(dialogTitled(QStringLiteral("Confirm Delete")), QStringLiteral("Delete"));
        QVERIFY(!dialog());
        const QString failed = SnackBar::currentText();
        // The message names the archive and must carry a reason after ": ", so its length must
        // pass the path plus two characters.
        QVERIFY2(failed.startsWith(QStringLiteral("Backup cannot be deleted: Cannot delete ") + zipB +
                                   QStringLiteral(": ")) &&
                     failed.size() > failed.indexOf(zipB) + zipB.size() + 2,
                 qPrintable(failed));
        QVERIFY(SnackBar::currentIsError());
        QCOMPARE(sorted(shownLabels(page)), (QStringList{"B", "Renamed"}));

        pressAction(card(page, QStringLiteral("Renamed")), "deleteBackup");
        QDialog *confirm = dialogTitled(QStringLiteral("Confirm Delete"));
        QVERIFY(texts(confirm).contains(QStringLiteral("Are you sure you want to delete Renamed?")));
        press(confirm, QStringLiteral("Delete"));
        QTRY_COMPARE(shownLabels(page), QStringList{"B"});
        // Deleting a backup removes its whole v0 A folder, not just the archive.
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/v0 A")));
        QVERIFY(!dialog());
    }

private:
    // Replaced by init before every slot.
    std::unique_ptr<Backups> m_backups;
};

// Widgets are shown, so a full QApplication is needed.
QTEST_MAIN(TestBackupHistoryPage)
#include "tst_backuphistorypage.moc"
