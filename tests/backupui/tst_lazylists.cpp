#include "BackupUiTestSupport.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "backup/BackupPathStore.h"
#include "backup/ui/BackupHistoryPage.h"
#include "backup/ui/BackupPathsScreen.h"
#include "common/JsonFile.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace BackupTestSupport;
using namespace BackupUiTestSupport;

namespace {

// A card of a set height, with one control.
class SizedCard : public QWidget
{
public:
    explicit SizedCard(int height) : m_height(height)
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(new QPushButton(QStringLiteral("act")));
    }
    QSize sizeHint() const override { return {200, m_height}; }
    QSize minimumSizeHint() const override { return {50, m_height}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_height; }

private:
    int m_height;
};

// A page with a control above a lazily built list of `count` cards. The cards near the end are
// far taller than those at the start, so an estimate taken from the first screen is wrong there.
struct ListPage
{
    QWidget page;
    QPushButton *above = new QPushButton(QStringLiteral("above"));
    QScrollArea *scroll = UiKit::bodyScroll();
    LazyCardColumn *column;
    int paints = 0;
    int blankPaints = 0;

    explicit ListPage(int count)
    {
        auto *layout = new QVBoxLayout(&page);
        layout->addWidget(above);
        layout->addWidget(scroll, 1);
        column = new LazyCardColumn(
            scroll, [count](int i) { return new SizedCard(60 + (i % 5) * 30 + (i > count - count / 4 ? 200 : 0)); },
            count);
        column->setMargins(16);
        column->setSpacing(12);
        column->takeScrollKeysFrom(&page);
        scroll->setWidget(column);
        page.resize(500, 600);
        page.show();
    }

    QScrollBar *bar() const { return scroll->verticalScrollBar(); }
    // The part of the column the view shows.
    QRect view() const { return QRect(0, bar()->value(), column->width(), scroll->viewport()->height()); }
    bool showsWhole(int index) const
    {
        QWidget *card = column->cardAt(index);
        return card && card->isVisible() && view().contains(card->geometry());
    }
};

// Each time the list is drawn, what it shows must be covered by cards: between them only their
// spacing, around them only the margins.
class BlankFrameCheck : public QObject
{
public:
    explicit BlankFrameCheck(ListPage &list) : m_list(list) { list.column->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        ++m_list.paints;
        const QRect view = m_list.view();
        QList<QRect> shown;
        for (QWidget *card : m_list.column->builtCards()) {
            if (card->isVisible() && card->geometry().intersects(view))
                shown.append(card->geometry());
        }
        std::sort(shown.begin(), shown.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
        int covered = view.top() + 16; // the margin above the first card
        for (const QRect &card : std::as_const(shown)) {
            if (card.top() > covered + 12)
                break;
            covered = std::max(covered, card.bottom() + 1 + 12);
        }
        if (covered < view.bottom() + 1 - 16)
            ++m_list.blankPaints;
        return false;
    }

private:
    ListPage &m_list;
};

void wheel(QWidget *viewport, bool down)
{
    for (int i = 0; i < 8; ++i) {
        QWheelEvent event(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), {}, {0, down ? -360 : 360},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
}

void scrollWithTheWheel(QScrollArea *scroll, bool down)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(
        (wheel(scroll->viewport(), down), down ? bar->value() == bar->maximum() : bar->value() == 0), 30000);
}

QToolButton *control(LazyCardColumn *column, int index, const char *name)
{
    QWidget *card = column->cardAt(index);
    return card ? card->findChild<QToolButton *>(QLatin1String(name)) : nullptr;
}

bool inView(QScrollArea *scroll, QWidget *widget)
{
    const QRect at(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
    return widget->isVisible() && scroll->viewport()->rect().contains(at);
}

const qint64 kTab = 7;
const qint64 kFirstId = 1700000000000;

} // namespace

class TestLazyLists : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }
    void init()
    {
        renewBackups(m_backups);
        InsertSettingsStore::resetForTesting();
        InsertPermission::resetForTesting();
        BackupPathStore::resetForTesting();
    }

    // Dragged to the bottom and held there, the thumb shows the last card, although the cards there
    // are far taller than the ones measured first; the scroll range ends at that card. No frame on
    // the way shows a gap where a card belongs.
    void thumbAtTheBottomShowsTheLastEntry()
    {
        const int count = 3000;
        ListPage list(count);
        BlankFrameCheck blank(list);
        QTRY_VERIFY(list.showsWhole(0) && list.bar()->maximum() > 0);
        QScrollBar *bar = list.bar();
        bar->setSliderDown(true);
        for (int step = 1; step <= 4; ++step) {
            bar->setSliderPosition(bar->maximum() * step / 4);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(list.showsWhole(count - 1) && bar->value() == bar->maximum());
        QCOMPARE(list.column->height(), list.column->cardAt(count - 1)->geometry().bottom() + 1 + 16);
        bar->setSliderDown(false);
        QVERIFY(list.paints > 0);
        QCOMPARE(list.blankPaints, 0);
    }

    // PageUp, PageDown, Home and End scroll the list whichever control of the page has the focus.
    void scrollKeysWorkFromAnyControlOfThePage()
    {
        const int count = 2000;
        ListPage list(count);
        BlankFrameCheck blank(list);
        QTRY_VERIFY(list.showsWhole(0) && list.bar()->maximum() > 0);
        list.above->setFocus();
        QTest::keyClick(list.above, Qt::Key_End);
        QTRY_VERIFY(list.showsWhole(count - 1) && list.bar()->value() == list.bar()->maximum());
        const int end = list.bar()->value();
        QTest::keyClick(list.above, Qt::Key_PageUp);
        QTRY_COMPARE(list.bar()->value(), end - list.bar()->pageStep());
        // From a card's control too.
        QWidget *inCard = nullptr;
        QTRY_VERIFY((inCard = list.column->builtCards().value(0)) != nullptr);
        QPushButton *act = inCard->findChild<QPushButton *>();
        act->setFocus();
        QTest::keyClick(act, Qt::Key_PageDown);
        QTRY_COMPARE(list.bar()->value(), end);
        QTest::keyClick(act, Qt::Key_Home);
        QTRY_VERIFY(list.showsWhole(0) && list.bar()->value() == 0);
        QCOMPARE(list.blankPaints, 0);
    }

    // A page that builds a new list from its own event filter (as the history panel does on a
    // language change) sees that filter run once per event.
    void aListBuiltWhileItsPageFiltersEventsIsBuiltOnce()
    {
        ListPage list(20);
        int built = 0;
        struct Rebuild : QObject
        {
            std::function<void()> act;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::LanguageChange)
                    act();
                return false;
            }
        } rebuild;
        rebuild.act = [&] {
            ++built;
            auto *column = new LazyCardColumn(list.scroll, [](int) { return new SizedCard(60); }, 20);
            column->takeScrollKeysFrom(&list.page);
            delete list.scroll->takeWidget();
            list.scroll->setWidget(column);
            list.column = column;
        };
        list.page.installEventFilter(&rebuild);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&list.page, &change);
        QCOMPARE(built, 1);
        // The new list still takes the page's keys.
        list.above->setFocus();
        QTRY_VERIFY(list.bar()->maximum() > 0);
        QTest::keyClick(list.above, Qt::Key_End);
        QTRY_COMPARE(list.bar()->value(), list.bar()->maximum());
    }

    // Focus on one entry's last control, the list scrolled far away with the wheel: Tab goes on to
    // the next entry (built and scrolled in), Shift+Tab back; the same from the other end.
    void tabAfterAWheelScrollGoesToTheNextEntry_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("forward");
        for (const char *list : {"Backup History", "Insert Settings", "Backup Paths"}) {
            QTest::addRow("%s, Tab", list) << QString::fromLatin1(list) << true;
            QTest::addRow("%s, Shift+Tab", list) << QString::fromLatin1(list) << false;
        }
    }
    void tabAfterAWheelScrollGoesToTheNextEntry()
    {
        QFETCH(QString, list);
        QFETCH(bool, forward);
        const int count = 200;
        Host host;
        std::unique_ptr<InsertPermissionButton> insertButton;
        const char *first = nullptr;
        const char *last = nullptr;
        int lowest = 0; // the first entry with those controls
        if (list == QLatin1String("Backup History")) {
            for (int i = 0; i < count; ++i)
                seedBackup(QStringLiteral("v%1").arg(i), {});
            loadAndWait(m_backups->store);
            host.navigator->push(new BackupHistoryPage(m_backups->store));
            first = "restoreBackup";
            last = "deleteBackup";
        } else if (list == QLatin1String("Insert Settings")) {
            InsertSettings settings;
            for (int i = 0; i < count; ++i)
                settings.allowedPaths.append(AllowedPathSet{
                    kFirstId + i, QStringLiteral("set %1").arg(i), {QStringLiteral("/w/%1").arg(i)}, {}, {}});
            QVERIFY(JsonFile::write(InsertSettingsStore::insertSettingsFile(), settings.toJson()).succeeded(nullptr));
            QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
            insertButton = std::make_unique<InsertPermissionButton>(kTab, PathPickers{});
            host.navigator->push(new InsertSettingsDialog(insertButton.get(), {}));
            first = "defaultToggle";
            last = "deleteSet";
            lowest = 1; // after the AI Provided Path row
        } else {
            BackupPathSettings settings;
            for (int i = 0; i < count; ++i)
                settings.options.append(BackupPathOption{
                    kFirstId + i, QStringLiteral("option %1").arg(i), {QStringLiteral("/w/%1").arg(i)}, {}, {}});
            QVERIFY(JsonFile::write(BackupPathStore::filePath(), settings.toJson()).succeeded(nullptr));
            QVERIFY(BackupPathStore::loadBackupPathSettings());
            host.navigator->push(
                new BackupPathsScreen(m_backups->store, m_backups->creator, kTab, std::nullopt, {}, {}));
            first = "deleteOption";
            last = "expandArrow";
        }
        auto *column = host.navigator->top()->findChild<LazyCardColumn *>();
        QVERIFY(column);
        auto *scroll = qobject_cast<QScrollArea *>(column->parentWidget()->parentWidget());
        QVERIFY(scroll);
        const int entries = column->count();
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);

        // Forward from an entry near the top, scrolled to the bottom; backward from one near the
        // bottom, scrolled to the top.
        const int from = forward ? lowest + 2 : entries - 3;
        const int to = forward ? from + 1 : from - 1;
        if (!forward)
            scrollWithTheWheel(scroll, true);
        QTRY_VERIFY(control(column, from, forward ? last : first));
        QToolButton *start = control(column, from, forward ? last : first);
        start->setFocus(Qt::TabFocusReason);
        scrollWithTheWheel(scroll, forward);
        QTRY_VERIFY2(!column->cardAt(to), "the neighbour's card is let go");
        QCOMPARE(QApplication::focusWidget(), start);

        QTest::keyClick(start, forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QToolButton *landed = control(column, to, forward ? first : last);
        QVERIFY(landed);
        QCOMPARE(QApplication::focusWidget(), landed);
        QTRY_VERIFY(inView(scroll, landed));

        QTest::keyClick(landed, forward ? Qt::Key_Backtab : Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control(column, from, forward ? last : first));
    }

private:
    std::unique_ptr<Backups> m_backups;
};

QTEST_MAIN(TestLazyLists)
#include "tst_lazylists.moc"
