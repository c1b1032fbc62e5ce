#include "ApplyUiTestSupport.h"
#include "apply/ActionHistory.h"
#include "apply/ApplyUi.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryListing.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/ChangeRowList.h"
#include "apply/ui/ElidedTextButton.h"
#include "apply/ui/HistorySearchHeader.h"
#include "apply/ui/WidgetApplyUi.h"
#include "common/ShownText.h"
#include "send/SendActions.h"
#include "send/ui/InsertContentButton.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/WorkspaceStore.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace ApplyUiTestSupport;

namespace {

// Calendar days are tested across a daylight-saving change, so the zone must have one.
const bool s_zone = qputenv("TZ", "Europe/Berlin");

QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

QList<ActionBlock> &history()
{
    return ActionHistory::actionBlocksHistory();
}

// `count` entries one minute apart, oldest first, with prompts "p0", "p1", ...
void fillHistory(int count)
{
    for (int i = 0; i < count; ++i) {
        history().append(entry(QStringLiteral("p") + QString::number(i), at(local(2024, 5, 1).addSecs(60 * i)),
                               {change(QStringLiteral("/w/f") + QString::number(i) + QStringLiteral(".txt"))}));
    }
}

// The listed entries' prompts, whether their cards are built or not.
QStringList prompts(ActionHistoryPanel &panel)
{
    QStringList out;
    for (const ActionBlock &entry : panel.listedEntries())
        out.append(entry.prompt);
    return out;
}

QString moreText(ActionHistoryPanel &panel)
{
    return panel.moreText();
}

// Cards are built as they come into view: the panel is shown, and its first cards built.
void showPanel(ActionHistoryPanel &panel, QSize size = {400, 600})
{
    panel.resize(size);
    panel.show();
    QTRY_VERIFY(panel.isSettled() && panel.cards().size() >= std::min<qsizetype>(panel.listedCount(), 3));
}

// One entry of `count` files, f0.txt and on, as the whole history.
QList<CodeBlockInfoPtr> fillOneLongEntry(int count)
{
    QList<CodeBlockInfoPtr> changes;
    for (int i = 0; i < count; ++i)
        changes.append(change(QStringLiteral("/w/f") + QString::number(i) + QStringLiteral(".txt")));
    history() = {entry(QStringLiteral("long"), at(local(2024, 5, 9)), changes)};
    return changes;
}

} // namespace

class TestActionHistoryPanel : public QObject
{
    Q_OBJECT
    ApplyUi m_ui;
    SendActions m_send;

private slots:
    void initTestCase()
    {
        QVERIFY(s_zone);
        // The short day below must really be short here.
        QCOMPARE(local(2024, 3, 31, 0).secsTo(local(2024, 4, 1, 0)), 23 * 3600);
        Theme::applyScaleAndThemes();
    }
    void init()
    {
        ActionHistory::resetForTesting();
        setClock(local(2024, 5, 10));
    }
    void cleanup() { LocalTime::setClockForTesting(nullptr); }

    void listsFiftyAtATimeNewestFirst()
    {
        fillHistory(120);
        ActionHistoryPanel panel({m_ui, m_send, {}});
        QTRY_COMPARE(panel.listedCount(), 50);
        QCOMPARE(prompts(panel).first(), QStringLiteral("p119"));
        QCOMPARE(moreText(panel), QStringLiteral("More (70)"));

        panel.showMore();
        QTRY_COMPARE(panel.listedCount(), 100);
        QCOMPARE(moreText(panel), QStringLiteral("More (20)"));

        panel.showMore();
        QTRY_COMPARE(panel.listedCount(), 120);
        QVERIFY(!panel.moreButton() && moreText(panel).isEmpty());
        QCOMPARE(prompts(panel).last(), QStringLiteral("p0"));

        // A new search starts from one page again.
        panel.setHistorySearch(QStringLiteral("p1"));
        QCOMPARE(panel.shownCount(), 50);
    }

    void searchIgnoresCaseOverPromptsAndPaths()
    {
        history() = {
            entry(QStringLiteral("fix the main loop"), at(local(2024, 5, 9)), {change(QStringLiteral("/w/a.txt"))}),
            entry(QStringLiteral("other"), at(local(2024, 5, 9, 13)), {change(QStringLiteral("/w/src/Main.txt"))}),
            entry(QStringLiteral("unrelated"), at(local(2024, 5, 9, 14)), {change(QStringLiteral("/w/b.txt"))})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        HistorySearchHeader *header = panel.header();
        header->startSearch();
        QCOMPARE(header->mode(), HistorySearchHeader::Mode::inputting);

        // Blanks only: nothing happens.
        header->field()->setText(QStringLiteral("   "));
        header->confirm();
        QCOMPARE(header->mode(), HistorySearchHeader::Mode::inputting);
        QCOMPARE(panel.cards().size(), 3);

        header->field()->setText(QStringLiteral(" MAIN "));
        QTest::keyClick(header->field(), Qt::Key_Return);
        QCOMPARE(header->mode(), HistorySearchHeader::Mode::results);
        QCOMPARE(header->query(), QStringLiteral("MAIN"));
        QCOMPARE(prompts(panel), (QStringList{QStringLiteral("other"), QStringLiteral("fix the main loop")}));

        header->editQuery();
        QCOMPARE(header->mode(), HistorySearchHeader::Mode::inputting);
        QCOMPARE(header->field()->text(), QStringLiteral("MAIN"));
        QTRY_COMPARE(header->field()->selectedText(), QStringLiteral("MAIN"));

        header->field()->setText(QStringLiteral("nothing like it"));
        header->confirm();
        QVERIFY(panel.cards().isEmpty());
        QCOMPARE(panel.emptyText(), QStringLiteral("No results found"));

        header->back();
        QCOMPARE(header->mode(), HistorySearchHeader::Mode::normal);
        QCOMPARE(panel.searchText(), QString());
        QTRY_COMPARE(panel.cards().size(), 3);
    }

    // Long prompts are searched on the pool: what a search finds is listed when it comes, and a
    // result that a later search or change overtook is dropped.
    void aSearchThroughLongPromptsKeepsItsTurn()
    {
        const QString file(100 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 4; ++i) {
            history().append(entry(QStringLiteral("prompt %1\n").arg(i) + file, at(local(2024, 5, 1).addSecs(60 * i)),
                                   {change(QStringLiteral("/w/f") + QString::number(i) + QStringLiteral(".txt"))}));
        }
        QVERIFY(ActionHistoryListing::searchIsLong(history()));
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        QTRY_VERIFY(panel.isSettled());
        panel.setHistorySearch(QStringLiteral("PROMPT 1"));
        QVERIFY(!panel.isSettled());
        panel.setHistorySearch(QStringLiteral("prompt 2"));
        QTRY_VERIFY(panel.isSettled());
        QCOMPARE(panel.cards().size(), 1);
        QVERIFY(panel.cards().first()->entry().prompt.startsWith(QStringLiteral("prompt 2\n")));
        QTest::qWait(20); // the overtaken search's result, if it came late, changes nothing
        QCOMPARE(panel.cards().size(), 1);
        QVERIFY(panel.cards().first()->entry().prompt.startsWith(QStringLiteral("prompt 2\n")));

        panel.setHistorySearch(QStringLiteral("nothing like it"));
        QTRY_COMPARE(panel.emptyText(), QStringLiteral("No results found"));
        panel.setHistorySearch(QString());
        QTRY_COMPARE(panel.cards().size(), 4);
    }

    void listsOnlyEntriesWithSomethingToShow()
    {
        {
            ActionHistoryPanel panel({m_ui, m_send, {}});
            QCOMPARE(panel.emptyText(), QStringLiteral("No action history available"));
        }
        // An older file's changes without counts, and a change without a path, are not listed.
        history() = {
            entry(QStringLiteral("old"), at(local(2024, 5, 9)),
                  {change(QStringLiteral("/w/a"), ButtonOption::updated, {})}),
            entry(QStringLiteral("nameless"), at(local(2024, 5, 9)), {change(QString())}),
            entry(QStringLiteral("twice"), at(local(2024, 5, 9)),
                  {change(QStringLiteral("/w/x.txt"), ButtonOption::create), change(QStringLiteral("/w/y.txt")),
                   change(QStringLiteral("/w/x.txt"), ButtonOption::update)})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        QCOMPARE(prompts(panel), QStringList{QStringLiteral("twice")});
        // One row per path: the later change of x.txt, which comes after y.txt.
        const QList<CodeBlockInfoPtr> rows = panel.cards().first()->rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->filePath, QStringLiteral("/w/y.txt"));
        QCOMPARE(rows[1]->filePath, QStringLiteral("/w/x.txt"));
        QCOMPARE(rows[1]->buttonOption, ButtonOption::update);
    }

    void shortestUniquePathSuffix_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("same name in two folders") << QStringList{"/p/a/main.txt", "/p/b/main.txt", "/p/x.txt"}
                                                  << QStringList{"a/main.txt", "b/main.txt", "x.txt"};
        QTest::newRow("case counts") << QStringList{"/p/a/Main.txt", "/p/b/main.txt"}
                                     << QStringList{"Main.txt", "main.txt"};
        QTest::newRow("one path is the end of another")
            << QStringList{"/q/p/a.txt", "/p/a.txt"} << QStringList{"q/p/a.txt", "/p/a.txt"};
        QTest::newRow("no parts") << QStringList{"/"} << QStringList{"/"};
        QTest::newRow("a path listed twice")
            << QStringList{"/p/a.txt", "/p/a.txt", "/q/b.txt"} << QStringList{"a.txt", "a.txt", "b.txt"};
    }
    void shortestUniquePathSuffix()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, labels);
        QCOMPARE(ActionHistoryListing::shortestUniquePathSuffixes(paths), labels);
    }

    // A row's controls are named by its label, cut to a name's length and still its own.
    void rowNameLabels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("short labels as they are")
            << QStringList{"a/main.txt", "b/main.txt", "x.txt"} << QStringList{"a/main.txt", "b/main.txt", "x.txt"};
        QTest::newRow("the first part and the file name")
            << QStringList{"a-rather-long-folder-name/src/deep/main.txt", "another-long-folder-name/src/deep/main.txt"}
            << QStringList{"a-rather-long…/…/main.txt", "another-long-…/…/main.txt"};
        QTest::newRow("cut alike: the row's number")
            << QStringList{"1-a-very-long-report-name-that-goes-on.txt", "2-a-very-long-report-name-that-goes-on.txt",
                           "x.txt"}
            << QStringList{"…ort-name-that-goes-on.txt (1)", "…ort-name-that-goes-on.txt (2)", "x.txt"};
    }
    void rowNameLabels()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, names);
        QCOMPARE(ActionHistoryListing::rowNameLabels(labels), names);
    }

    void timesCountCalendarDays_data()
    {
        QTest::addColumn<QDateTime>("made");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("today") << local(2024, 5, 10, 0, 1) << local(2024, 5, 10, 23, 59) << "00:01:00"
                               << "2024-05-10";
        QTest::newRow("a minute before midnight")
            << local(2024, 5, 9, 23, 59) << local(2024, 5, 10, 0, 1) << "23:59:00  • 1"
            << "2024-05-09  •  1 day ago";
        QTest::newRow("two days") << local(2024, 5, 8, 9) << local(2024, 5, 10, 8) << "09:00:00  • 2"
                                  << "2024-05-08  •  2 days ago";
        // The clocks went forward on 31 March: that day had 23 hours, still one day.
        QTest::newRow("short day") << local(2024, 3, 31, 10) << local(2024, 4, 1, 9) << "10:00:00  • 1"
                                   << "2024-03-31  •  1 day ago";
    }
    void timesCountCalendarDays()
    {
        QFETCH(QDateTime, made);
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        QFETCH(QString, tooltip);
        setClock(now);
        history() = {entry(QStringLiteral("p"), at(made), {change(QStringLiteral("/w/a.txt"))})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        ActionHistoryCard *card = panel.cards().first();
        QCOMPARE(card->timeText(), shown);
        QCOMPARE(card->timeTooltip(), tooltip);
        auto *time = named<ElidedTextButton>(card, QStringLiteral("entryTime"));
        QCOMPARE(time->text(), shown);
        QCOMPARE(UiKit::styledTooltipMessage(time), tooltip);
    }

    // An entry's open state goes with its time: it survives the entry's changes being read
    // again as new objects, and entries that share a time keep their own.
    void openStateFollowsTheEntrysTime()
    {
        const LocalTime same = at(local(2024, 5, 9));
        history() = {entry(QStringLiteral("first"), same, {change(QStringLiteral("/w/a.txt"))}),
                     entry(QStringLiteral("second"), same, {change(QStringLiteral("/w/b.txt"))})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        panel.cards()[0]->setExpanded(true);
        panel.rebuild();
        QTRY_COMPARE(panel.cards().size(), 2);
        QCOMPARE(panel.cards()[0]->isExpanded(), true);
        QCOMPARE(panel.cards()[1]->isExpanded(), false);

        for (ActionBlock &read : history()) {
            for (CodeBlockInfoPtr &c : read.codeBlockInfos)
                c = std::make_shared<CodeBlockInfo>(*c);
        }
        panel.refresh();
        QTRY_VERIFY(panel.isSettled());
        QTRY_COMPARE(panel.cards().size(), 2);
        QCOMPARE(panel.cards()[0]->entry().codeBlockInfos.first(), history()[1].codeBlockInfos.first());
        QCOMPARE(panel.cards()[0]->isExpanded(), true);
        QCOMPARE(panel.cards()[1]->isExpanded(), false);
    }

    void refreshOpensTheNewestEntryAndExpandAllFollows()
    {
        history() = {entry(QStringLiteral("older"), at(local(2024, 5, 9)), {change(QStringLiteral("/w/a.txt"))})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(400, 600);
        panel.show();
        QTest::qWait(0);
        history().append(
            entry(QStringLiteral("newest"), at(local(2024, 5, 9, 13)), {change(QStringLiteral("/w/b.txt"))}));
        // A later entry with nothing to show does not count.
        history().append(entry(QStringLiteral("empty"), at(local(2024, 5, 9, 14)), {}));
        panel.refreshActionHistoryPanel();
        QTRY_VERIFY(panel.cards()[0]->isExpanded());
        QCOMPARE(panel.cards()[0]->entry().prompt, QStringLiteral("newest"));
        QVERIFY(!panel.cards()[1]->isExpanded());

        panel.toggleExpandAll();
        QTRY_VERIFY(panel.cards()[0]->isExpanded() && panel.cards()[1]->isExpanded());
        auto *all = named<QToolButton>(panel.header(), QStringLiteral("expandCollapseAll"));
        QCOMPARE(UiKit::styledTooltipMessage(all), QStringLiteral("Collapse all"));
        panel.toggleExpandAll();
        QTRY_VERIFY(!panel.cards()[0]->isExpanded() && !panel.cards()[1]->isExpanded());
        QCOMPARE(UiKit::styledTooltipMessage(all), QStringLiteral("Expand all"));
    }

    // A new entry gets its card and a changed one is made again; every other card stays the
    // widget it was. A closed panel does nothing until it is shown.
    void answersTouchOnlyTheirOwnCard()
    {
        fillHistory(3);
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(400, 600);
        panel.show();
        QTRY_VERIFY(panel.isSettled());
        const QList<ActionHistoryCard *> before = panel.cards();
        QList<QPointer<QWidget>> widgets;
        for (ActionHistoryCard *card : before) {
            for (QWidget *child : card->findChildren<QWidget *>())
                widgets.append(child);
        }

        history().append(entry(QStringLiteral("p3"), at(local(2024, 5, 2)), {change(QStringLiteral("/w/f3.txt"))}));
        panel.refreshActionHistoryPanel();
        QTRY_COMPARE(prompts(panel), (QStringList{QStringLiteral("p3"), QStringLiteral("p2"), QStringLiteral("p1"),
                                                  QStringLiteral("p0")}));
        QCOMPARE(panel.cards().mid(1), before);
        QTRY_VERIFY(panel.cards().first()->isExpanded());

        // A card's own undo: only that card changes, where it is.
        history()[1].codeBlockInfos.first()->buttonOption = ButtonOption::update;
        panel.refresh();
        QTRY_VERIFY(panel.isSettled());
        QCOMPARE(panel.cards().size(), 4);
        QCOMPARE(panel.cards().mid(1), before);
        QVERIFY(!before[1]->findChild<QWidget *>(QStringLiteral("saveAll"))->isHidden());
        QVERIFY(before[1]->findChild<QWidget *>(QStringLiteral("undoAll"))->isHidden());
        for (ActionHistoryCard *card : {before[0], before[2]}) {
            for (QWidget *child : card->findChildren<QWidget *>())
                QVERIFY(widgets.contains(child));
        }

        panel.hide();
        history().append(entry(QStringLiteral("p4"), at(local(2024, 5, 3)), {change(QStringLiteral("/w/f4.txt"))}));
        panel.refreshActionHistoryPanel();
        QTest::qWait(20);
        QCOMPARE(panel.cards().size(), 4);
        panel.show();
        QTRY_COMPARE(panel.cards().size(), 5);
        QCOMPARE(prompts(panel).first(), QStringLiteral("p4"));
    }

    // A prompt of megabytes costs what a short one costs: the card keeps a bounded prefix and
    // lays it out once per width, whatever passes the layout makes.
    void aLongPromptIsLaidOutBounded()
    {
        QString prompt = QStringLiteral("fix this\n");
        const QString line = QStringLiteral("int value = compute(a, b) + other; // a line of the file\n");
        while (prompt.size() < 5 * 1024 * 1024)
            prompt += line;
        history() = {entry(prompt, at(local(2024, 5, 9)), {change(QStringLiteral("/w/a.txt"))})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(400, 600);
        panel.show();
        QTRY_VERIFY(panel.isSettled());
        const qint64 before = ElidedTextButton::textLayoutsForTesting();
        panel.cards().first()->setExpanded(true);
        auto *text = named<ElidedTextButton>(panel.cards().first(), QStringLiteral("promptButton"));
        QTRY_VERIFY(text->isVisible() && text->width() > 0);
        for (int i = 0; i < 5; ++i) {
            panel.resize(400, 600 + i);
            QTest::qWait(1);
        }
        QTRY_VERIFY(panel.isSettled());
        QVERIFY(text->text().size() <= kShownTextChars + 1);
        QCOMPARE(text->shownText().split(QLatin1Char('\n')).first(), QStringLiteral("fix this"));
        QVERIFY(text->shownText().endsWith(QChar(0x2026)));
        // A few widths while the card settles, not one layout per pass.
        QVERIFY2(ElidedTextButton::textLayoutsForTesting() - before < 20,
                 QByteArray::number(ElidedTextButton::textLayoutsForTesting() - before));
    }

    // A card of hundreds of files works out its labels off the UI thread; a rebuild puts the new
    // list in place at once and takes the old one apart on later turns.
    void longCardsLabelTheirRowsAndGoInPieces()
    {
        QList<CodeBlockInfoPtr> changes;
        for (int i = 0; i < 600; ++i)
            changes.append(change(QStringLiteral("/w/d") + QString::number(i) + QStringLiteral("/main.txt")));
        history() = {entry(QStringLiteral("long"), at(local(2024, 5, 9)), changes)};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(400, 600);
        panel.show();
        QPointer<ActionHistoryCard> old = panel.cards().first();
        old->setExpanded(true);
        QTRY_VERIFY(old->builtRows() >= 2);
        const QList<ElidedTextButton *> labels = old->findChildren<ElidedTextButton *>(QStringLiteral("fileLabel"));
        QCOMPARE(labels[0]->text(), QStringLiteral("d0/main.txt"));
        QCOMPARE(labels[1]->text(), QStringLiteral("d1/main.txt"));

        panel.rebuild();
        QVERIFY(old);
        QVERIFY(!old->isVisible()); // out of sight
        QCOMPARE(panel.cards().size(), 1);
        QVERIFY(panel.cards().first() != old && panel.cards().first()->isExpanded());
        const qsizetype rowsLeft = old->builtRows();
        QTRY_VERIFY(!old);
        QVERIFY(rowsLeft < 600);
    }

    void cardButtonsFollowTheState()
    {
        history() = {entry(QStringLiteral("p"), at(local(2024, 5, 9)),
                           {change(QStringLiteral("/w/c.txt"), ButtonOption::created),
                            change(QStringLiteral("/w/u.txt"), ButtonOption::update, {3, 4})})};
        history()[0].codeBlockInfos[1]->entityPathExist = false;
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        ActionHistoryCard *card = panel.cards().first();
        card->setExpanded(true);
        QVERIFY(named(card, QStringLiteral("saveAll")) && named(card, QStringLiteral("undoAll")));
        const QList<QWidget *> rows = card->findChildren<QWidget *>(QStringLiteral("changeRow"));
        QCOMPARE(rows.size(), 2);
        // A created change has Created and Undo and no Difference Checker.
        QVERIFY(named(rows[0], QStringLiteral("created")) && named(rows[0], QStringLiteral("undo")));
        QVERIFY(!named(rows[0], QStringLiteral("diffChecker")));
        QVERIFY(named(rows[1], QStringLiteral("update")));
        QVERIFY(!named(rows[1], QStringLiteral("fileLabel"))->isEnabled());
        QStringList diffTexts;
        for (auto *b : rows[1]->findChildren<ElidedTextButton *>(QStringLiteral("diffChecker")))
            diffTexts.append(b->text());
        QCOMPARE(diffTexts, QStringList{QStringLiteral("- 3 + 4")});
    }

    // Undo All reaches the changes a card's rows hide behind a path's last one: a file the
    // answer created and then updated is removed.
    void undoAllReachesEveryChangeOfAPath()
    {
        QTemporaryDir dir;
        auto workspace = std::make_shared<Workspace>();
        workspace->userCurrentlyUsingThisOne = true;
        workspace->importedProjectFolderPaths = {dir.path()};
        WorkspaceStore::userWorkspaces() = {workspace};
        const QString path = dir.filePath(QStringLiteral("twice.txt"));
        QVERIFY(TestSupport::writeFile(path, "second\n"));
        const CodeBlockInfoPtr first = change(path, ButtonOption::created);
        first->targetString = QStringLiteral("first\n");
        first->oldContent = QString();
        const CodeBlockInfoPtr second = change(path, ButtonOption::updated);
        second->oldContent = QStringLiteral("first\n");
        second->targetString = QStringLiteral("second\n");
        history() = {entry(QStringLiteral("p"), at(local(2024, 5, 9)), {first, second})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        ActionHistoryCard *card = panel.cards().first();
        QCOMPARE(card->rows().size(), 1);
        auto *undoAll = named<QToolButton>(card, QStringLiteral("undoAll"));
        QVERIFY(undoAll);
        undoAll->click();
        QTRY_VERIFY(!QFileInfo::exists(path));
        QTRY_COMPARE(first->buttonOption, ButtonOption::create);
        QCOMPARE(second->buttonOption, ButtonOption::update);
        WorkspaceStore::userWorkspaces().clear();
    }

    // A narrow panel shows a change's actions as icons rather than cut labels.
    void actionLabelsAreWholeOrGone_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("labels");
        QTest::newRow("wide") << 600 << true;
        QTest::newRow("narrow") << 160 << false;
        QTest::newRow("a usual panel") << 320 << true;
    }
    void actionLabelsAreWholeOrGone()
    {
        QFETCH(int, width);
        QFETCH(bool, labels);
        history() = {entry(QStringLiteral("p"), at(local(2024, 5, 9)),
                           {change(QStringLiteral("/w/u.txt"), ButtonOption::updated, {3, 4})})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(width, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        ActionHistoryCard *card = panel.cards().first();
        card->setExpanded(true);
        const QList<ElidedTextButton *> texts = card->findChildren<ElidedTextButton *>(QStringLiteral("updated")) +
                                                card->findChildren<ElidedTextButton *>(QStringLiteral("diffChecker"));
        QCOMPARE(texts.size(), 2);
        for (ElidedTextButton *text : texts) {
            QTRY_COMPARE(text->isVisible(), labels);
            if (labels)
                QCOMPARE(text->shownText(), text->text());
        }
        QVERIFY(card->findChild<QToolButton *>(QStringLiteral("updated"))->isVisible());
    }

    // At the panel's usual share of the window every row keeps its state and its counts whole;
    // the path gives way, cut with an ellipsis.
    void aNarrowPanelRowKeepsItsStateAndCounts_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("state");
        QTest::newRow("updated") << int(ButtonOption::updated) << "updated";
        QTest::newRow("update") << int(ButtonOption::update) << "update";
        QTest::newRow("create") << int(ButtonOption::create) << "create";
        QTest::newRow("none") << int(ButtonOption::none) << "";
    }
    void aNarrowPanelRowKeepsItsStateAndCounts()
    {
        QFETCH(int, option);
        QFETCH(QString, state);
        const QString path = QStringLiteral("/w/a folder/and another folder with a long name/file.txt");
        history() = {entry(QStringLiteral("p"), at(local(2024, 5, 9)),
                           {change(path, ButtonOption(option), {0, 1}), change(QStringLiteral("/x/file.txt"))})};
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(240, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        ActionHistoryCard *card = panel.cards().first();
        card->setExpanded(true);
        QWidget *row = nullptr;
        QTRY_VERIFY((row = card->rowList()->rowAt(0)) && row->isVisible());
        QList<ElidedTextButton *> texts = row->findChildren<ElidedTextButton *>(QStringLiteral("diffChecker"));
        if (!state.isEmpty())
            texts += row->findChildren<ElidedTextButton *>(state);
        QCOMPARE(texts.size(), state.isEmpty() ? 1 : 2);
        for (ElidedTextButton *text : texts) {
            QTRY_VERIFY(text->isVisible());
            QTRY_COMPARE(text->shownText(), text->text());
            QVERIFY(QRect(QPoint(), row->size()).contains(QRect(text->mapTo(row, QPoint()), text->size())));
        }
        QCOMPARE(texts.first()->text(), QStringLiteral("- 0 + 1"));
        auto *file = named<ElidedTextButton>(row, QStringLiteral("fileLabel"));
        QCOMPARE(file->text(), QStringLiteral("and another folder with a long name/file.txt"));
        QVERIFY(file->shownText().endsWith(QChar(0x2026)));
    }

    // A card of thousands of files makes the rows in view, not all of them; the scroll bar still
    // reaches its last row, and Tab goes from row to row in order wherever it was scrolled.
    void aLongCardMakesOnlyTheRowsInView()
    {
        constexpr int count = 3000;
        fillOneLongEntry(count);
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(400, 600);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        ActionHistoryCard *card = panel.cards().first();
        card->setExpanded(true);
        ChangeRowList *rows = card->rowList();
        QTRY_VERIFY(rows->rowAt(0) && panel.isSettled());
        constexpr qsizetype bound = 60;
        QVERIFY2(card->builtRows() < bound, QByteArray::number(card->builtRows()));

        auto *scroll = panel.findChild<QScrollArea *>(QStringLiteral("historyList"));
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() >= count * rows->rowHeight() - scroll->viewport()->height());
        const auto inView = [scroll](QWidget *widget) {
            return widget && widget->isVisible() &&
                   scroll->viewport()->rect().contains(
                       QRect(widget->mapTo(scroll->viewport(), QPoint()), widget->size()));
        };
        bar->setValue(bar->maximum());
        QTRY_VERIFY(panel.isSettled());
        QWidget *last = rows->rowAt(count - 1);
        QVERIFY(inView(last));
        QCOMPARE(named<ElidedTextButton>(last, QStringLiteral("fileLabel"))->text(),
                 QStringLiteral("f") + QString::number(count - 1) + QStringLiteral(".txt"));
        QVERIFY2(card->builtRows() < bound, QByteArray::number(card->builtRows()));

        // From a row in the middle, Tab walks on through rows that were not made when it began.
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(panel.isSettled());
        qsizetype first = -1;
        for (qsizetype i = 0; i < count && first < 0; ++i) {
            if (inView(rows->rowAt(i)))
                first = i;
        }
        QVERIFY(first > 0);
        const auto rowOfFocus = [rows, first]() -> qsizetype {
            QWidget *focus = QApplication::focusWidget();
            for (qsizetype i = first; focus && i < first + 100; ++i) {
                if (rows->rowAt(i) && rows->rowAt(i)->isAncestorOf(focus))
                    return i;
            }
            return -1;
        };
        named(rows->rowAt(first), QStringLiteral("fileLabel"))->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(rowOfFocus(), first);
        for (qsizetype next = first + 1; next <= first + 40; ++next) {
            for (int key = 0; key < 10 && rowOfFocus() == next - 1; ++key)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(rowOfFocus(), next);
            QVERIFY(inView(QApplication::focusWidget()));
        }
        QTRY_VERIFY(panel.isSettled());
        QVERIFY2(card->builtRows() < bound, QByteArray::number(card->builtRows()));
    }

    // Undo All on a card of many rows: the open card takes the new states in place, its title's
    // buttons and the rows in view at once, the rows out of view as they are made.
    void aLongCardTakesNewStatesInPlace()
    {
        constexpr int count = 600;
        const QList<CodeBlockInfoPtr> changes = fillOneLongEntry(count);
        ActionHistoryPanel panel({m_ui, m_send, {}});
        panel.resize(400, 600);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QPointer<ActionHistoryCard> card = panel.cards().first();
        card->setExpanded(true);
        ChangeRowList *rows = card->rowList();
        QTRY_VERIFY(rows->rowAt(0) && panel.isSettled());
        QVERIFY(named(rows->rowAt(0), QStringLiteral("updated")) && !rows->rowAt(count / 2));

        for (const CodeBlockInfoPtr &c : std::as_const(changes))
            c->buttonOption = ButtonOption::update;
        panel.refresh();
        QTRY_VERIFY(panel.isSettled());
        QCOMPARE(panel.cards().first(), card.data());
        QVERIFY(named(card, QStringLiteral("saveAll")) && !named(card, QStringLiteral("undoAll")));
        QVERIFY(rows->rowAt(0) && named(rows->rowAt(0), QStringLiteral("update")));
        QVERIFY(!named(rows->rowAt(0), QStringLiteral("undo")));
        // Tab goes on from the new title to the prompt, as in a card made anew.
        named(card, QStringLiteral("saveAll"))->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("saveAll"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("copyPrompt"));

        auto *bar = panel.findChild<QScrollArea *>(QStringLiteral("historyList"))->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(panel.isSettled());
        int middle = -1;
        for (int i = count / 4; i < count && middle < 0; ++i) {
            if (rows->rowAt(i) && rows->rowAt(i)->isVisible())
                middle = i;
        }
        QVERIFY(middle > 8);
        QVERIFY(named(rows->rowAt(middle), QStringLiteral("update")));
        QVERIFY(!named(rows->rowAt(middle), QStringLiteral("undo")));
    }

    // The site icon and a file's icon reach what the panel was built with.
    void cardLinksReachTheServicesHandedIn()
    {
        history() = {entry(QStringLiteral("p"), at(local(2024, 5, 9)), {change(QStringLiteral("/w/u.txt"))})};
        struct Sends : SendActions
        {
            QStringList files;
            void sendFileToChat(const QString &path, PressedShortCutKeyPurpose) override { files.append(path); }
        } sends;
        QStringList shown;
        ActionHistoryPanel panel({m_ui, sends, [&shown](const QString &url) { shown.append(url); }});
        panel.resize(400, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        ActionHistoryCard *card = panel.cards().first();
        card->setExpanded(true);
        QWidget *site = card->findChild<QWidget *>(QStringLiteral("siteIcon"));
        QVERIFY(site);
        QTest::mouseClick(site, Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("https://chat.example/c/1")});
        QWidget *fileIcon = card->findChild<InsertContentButton *>();
        QVERIFY(fileIcon);
        QTRY_VERIFY(fileIcon->isVisible());
        QTest::mouseClick(fileIcon, Qt::LeftButton);
        QCOMPARE(sends.files, QStringList{QStringLiteral("/w/u.txt")});
    }

    // Each file's button shows its own type: a C++ file, a PDF and an unknown kind all differ.
    void fileButtonsShowTheirFilesType()
    {
        QList<QImage> shown;
        for (const QString &path :
             {QStringLiteral("/w/a.cpp"), QStringLiteral("/w/b.pdf"), QStringLiteral("/w/c.zzz")}) {
            InsertContentButton button(m_send, path, 24);
            button.resize(button.sizeHint());
            shown.append(button.grab().toImage());
        }
        QVERIFY(shown[0] != shown[2]);
        QVERIFY(shown[1] != shown[2]);
        QVERIFY(shown[0] != shown[1]);
    }

    // "More" at the list's end, to the end of a long history: the cards come as they scroll in,
    // each made once, and the list's end shows the last entry.
    void moreToTheEndBuildsEachCardOnce()
    {
        fillHistory(260);
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        QScrollBar *bar = panel.scrollArea()->verticalScrollBar();
        int presses = 0;
        while (!moreText(panel).isEmpty()) {
            QTRY_VERIFY([&] {
                bar->setValue(bar->maximum());
                return panel.isSettled() && panel.moreButton() && panel.moreButton()->isVisible();
            }());
            QTest::mouseClick(panel.moreButton(), Qt::LeftButton);
            QTRY_VERIFY(panel.isSettled());
            QVERIFY(++presses <= 5);
        }
        QCOMPARE(panel.listedCount(), 260);
        // Only what came into view was made, each card once.
        QCOMPARE(panel.cardsMade(), qint64(panel.entriesMade()));
        QVERIFY2(panel.cardsMade() < 260, QByteArray::number(panel.cardsMade()));
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            const QList<ActionHistoryCard *> built = panel.cards();
            return !built.isEmpty() && built.last()->entry().prompt == QStringLiteral("p0") &&
                   built.last()->visibleRegion().boundingRect().bottom() == built.last()->height() - 1;
        }());
    }

    // With focus on a card, the wheel takes the view to the list's end; Tab still goes to the
    // next card, which comes into view.
    void tabAfterAWheelScrollGoesToTheNextCard()
    {
        fillHistory(60);
        ActionHistoryPanel panel({m_ui, m_send, {}});
        showPanel(panel);
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        // The first card's last stop.
        ActionHistoryCard *top = panel.cards()[0];
        QWidget *last = nullptr;
        for (QWidget *w = named<QWidget>(top, QStringLiteral("entryTime")); top->isAncestorOf(w);
             w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(top))
                last = w;
        }
        QVERIFY(last);
        last->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), last);
        QWidget *viewport = panel.scrollArea()->viewport();
        QScrollBar *bar = panel.scrollArea()->verticalScrollBar();
        for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) {
            QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -480),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QApplication::processEvents();
        }
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(QApplication::focusWidget(), last);
        QTest::keyClick(last, Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget());
        const auto cardOf = [&panel](QWidget *widget) -> QString {
            for (ActionHistoryCard *card : panel.cards()) {
                if (card->isAncestorOf(widget))
                    return card->entry().prompt;
            }
            return QString();
        };
        QTRY_COMPARE(cardOf(QApplication::focusWidget()), QStringLiteral("p58"));
        QTRY_VERIFY(!QApplication::focusWidget()->visibleRegion().isEmpty());

        // The page keys scroll the list from a card's control.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_End);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTRY_COMPARE(bar->value(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QTRY_VERIFY(bar->value() > 0);
    }

    // A history action's failure is shown for the shorter time it asks for.
    void failureBarsLastAsLongAsAsked()
    {
        QWidget home;
        home.resize(400, 300);
        home.show();
        GlobalKeys::set(GlobalKeys::homePage, &home);
        WidgetApplyUi ui;
        QElapsedTimer shown;
        shown.start();
        ui.showErrorSnackBar(QStringLiteral("Failed to restore file: x"), 2000);
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Failed to restore file: x"));
        QTRY_VERIFY_WITH_TIMEOUT(SnackBar::currentText().isEmpty(), 3000);
        QVERIFY(shown.elapsed() >= 1900);
        GlobalKeys::set(GlobalKeys::homePage, nullptr);
    }
};

QTEST_MAIN(TestActionHistoryPanel)
#include "tst_actionhistorypanel.moc"
