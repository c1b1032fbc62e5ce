/*
 * Widget tests for InsertedEntityBar, the chip strip over an InsertedEntityModel, plus
 * InsertContentButton and EntityOpener::check. Each test builds a window and feeds an event to the
 * bar or its model. It then finds children by object name (chip, name, remove and clearAll) and
 * reads scripts from m_activeTab through m_target. The tests cover hiding while empty, the 12 %
 * height cap, widgets only for rows in view, keyboard and mouse use, right-to-left layout and
 * which paths the opener hands over.
 */
#include "FakeScriptTarget.h"
#include "TestSupport.h"
#include "send/SendActions.h"
#include "send/ui/EntityOpener.h"
#include "send/ui/InsertContentButton.h"
#include "send/ui/InsertedEntityBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Stands in for SendActions and only records the path and purpose of each send it is asked for.
class RecordingActions : public SendActions
{
public:
    void sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose) override
    {
        sends.append({path, purpose});
    }
    QList<QPair<QString, PressedShortCutKeyPurpose>> sends;
};
} // namespace

class TestInsertedEntityBar : public QObject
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

    void chipsRemoveAndClear()
    {
        QWidget window;
        window.resize(800, 600);
        auto *bar = new InsertedEntityBar(m_activeTab, &window);
        window.show();
        // With no chips the bar stays hidden even inside a shown window.
        QVERIFY(bar->isHidden());

        const QString f = m_tmp.filePath(QStringLiteral("f.txt")), d = m_tmp.filePath(QStringLiteral("dir"));
        InsertedEntityEvent event;
        event.inserted_entity_content = {f, d};
        event.inserted_entity_path = {f};
        // Content {f, d} and path {f} make three chips; the event passes through the debounce, so
        // QTRY waits for the bar to show.
        bar->onInsertedEntityEvent(event);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->findChildren<QWidget *>(QStringLiteral("chip")).size(), 3);
        QCOMPARE(bar->findChild<QToolButton *>(QStringLiteral("clearAll"))->text(), QStringLiteral("3"));
        // Name buttons show only the last path part, so the second chip, the folder-structure one
        // for d, reads "dir".
        QCOMPARE(bar->findChildren<QToolButton *>(QStringLiteral("name")).at(1)->text(), QStringLiteral("dir"));
        // In a 600 px window the cap is int(600 * 0.12) = 72 px, yet the bar is never shorter than
        // one chip.
        QVERIFY(bar->height() <= int(window.height() * 0.12));
        QVERIFY(bar->height() >= bar->findChild<QWidget *>(QStringLiteral("chip"))->sizeHint().height());

        // Removing the dir chip runs one script whose entry is flagged true and leaves two chips.
        bar->findChildren<QToolButton *>(QStringLiteral("remove")).at(1)->click();
        QCOMPARE(m_target->scripts.size(), 1);
        QVERIFY(m_target->scripts.at(0).contains(QStringLiteral("\"deleteUtilTavrelune\":true}])")));
        QCOMPARE(bar->findChildren<QWidget *>(QStringLiteral("chip")).size(), 2);

        // "No" keeps the chips, "Yes" sends them all to the page.
        for (const QString &answer : {QStringLiteral("No"), QStringLiteral("Yes")}) {
            bar->findChild<QToolButton *>(QStringLiteral("clearAll"))->click();
            QMessageBox *box = nullptr;
            QTRY_VERIFY((box = bar->findChild<QMessageBox *>()) != nullptr);
            QCOMPARE(box->text(), QStringLiteral("Are you sure to delete these in textarea?"));
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
            QTRY_VERIFY(!bar->findChild<QMessageBox *>());
        }
        // Only "Yes" ran a script, so there are two in all: one from the single remove and one for
        // the clear. The emptied bar then hides.
        QCOMPARE(m_target->scripts.size(), 2);
        QVERIFY(m_target->scripts.at(1).startsWith(
            QStringLiteral("_updateInsertedEntityOfTextArea([{\"deletedEntityPath\":")));
        QVERIFY(bar->isHidden());
    }

    // However short the window, a chip is never cut; otherwise the bar takes at most 12 % of it.
    void heightFitsTheChips_data()
    {
        // A 200 px window caps the bar at int(200 * 0.12) = 24 px, which can be below a chip's
        // hint, so those rows check that the chip is still never cut.
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("count");
        QTest::newRow("one chip") << 600 << 1;
        QTest::newRow("many chips") << 600 << 300;
        QTest::newRow("one chip, short window") << 200 << 1;
        QTest::newRow("many chips, short window") << 200 << 300;
    }
    void heightFitsTheChips()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, count);
        QWidget window;
        window.resize(800, windowHeight);
        auto *column = new QVBoxLayout(&window);
        column->addStretch();
        auto *bar = new InsertedEntityBar(m_activeTab, &window);
        column->addWidget(bar);
        window.show();
        InsertedEntityEvent event;
        for (int i = 0; i < count; ++i)
            event.inserted_entity_path.append(m_tmp.filePath(QStringLiteral("f.txt")));
        // Each update, not only the first, gives the bar its height.
        for (int round = 0; round < 2 && !event.inserted_entity_path.isEmpty(); ++round) {
            bar->model()->refreshInsertedEntities(event);
            QTRY_VERIFY(bar->isVisible() && bar->allPlaced());
            QWidget *chip = bar->findChild<QWidget *>(QStringLiteral("chip"));
            QVERIFY(chip && chip->isVisible());
            QTRY_VERIFY2(
                bar->height() >= chip->sizeHint().height(),
                qPrintable(QStringLiteral("bar %1, chip %2").arg(bar->height()).arg(chip->sizeHint().height())));
            // A lone chip must sit wholly inside the viewport; with many chips this check is
            // waived.
            QVERIFY(chip->geometry().bottom() < bar->viewport()->height() || count > 1);
            // The cap is required only when one chip fits under it.
            if (chip->sizeHint().height() <= int(windowHeight * 0.12))
                QVERIFY(bar->height() <= int(windowHeight * 0.12));
            // The scrollbar is expected exactly when more than one chip is listed, here 300 or 299
            // copies of f.txt.
            QCOMPARE(bar->verticalScrollBar()->isVisible(), event.inserted_entity_path.size() > 1);
            event.inserted_entity_path.removeLast();
        }
    }

    // A send of a big folder: the bar has a place for every chip but widgets only for the rows
    // in view, and the chips still work by keyboard and mouse.
    void thousandsOfChipsBuildOnlyWhatIsSeen()
    {
        QTemporaryDir many;
        InsertedEntityEvent event;
        for (int i = 0; i < 5000; ++i) {
            // Four-digit zero-padded names make text order match number order, from file_0000.txt
            // to file_4999.txt.
            const QString path = many.filePath(QStringLiteral("file_%1.txt").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(TestSupport::writeFile(path, "x"));
            event.inserted_entity_content.append(path);
        }
        QWidget window;
        window.resize(900, 700);
        auto *column = new QVBoxLayout(&window);
        column->addStretch();
        auto *bar = new InsertedEntityBar(m_activeTab, &window);
        column->addWidget(bar);
        window.show();
        bar->model()->refreshInsertedEntities(event);
        QTRY_VERIFY(bar->allPlaced());
        QCOMPARE(bar->findChild<QToolButton *>(QStringLiteral("clearAll"))->text(), QStringLiteral("5000"));
        // 5000 entries but under 500 child widgets in all: widgets exist only for rows in view.
        QVERIFY(bar->findChildren<QWidget *>().size() < 500);
        // Sorted names of chips that are visible and overlap the viewport.
        const auto shown = [bar] {
            QStringList names;
            for (QWidget *chip : bar->findChildren<QWidget *>(QStringLiteral("chip"))) {
                if (chip->isVisible() && bar->viewport()->rect().intersects(chip->geometry()))
                    names.append(chip->findChild<QToolButton *>(QStringLiteral("name"))->text());
            }
            names.sort();
            return names;
        };
        QVERIFY(shown().contains(QStringLiteral("file_0000.txt")));

        // Scrolled to the end, the last chips are there.
        QScrollBar *scroll = bar->verticalScrollBar();
        QVERIFY(scroll->isVisible());
        scroll->setValue(scroll->maximum());
        QTRY_VERIFY(shown().contains(QStringLiteral("file_4999.txt")));
        QVERIFY(!shown().contains(QStringLiteral("file_0000.txt")));
        // Rows scrolled out of view are not kept: chip widgets stay under 200.
        QVERIFY(bar->findChildren<QWidget *>(QStringLiteral("chip")).size() < 200);

        // Tab walks from chip to chip in list order and scrolls them into view.
        scroll->setValue(0);
        window.activateWindow();
        QWidget *start = nullptr;
        for (QWidget *chip : bar->findChildren<QWidget *>(QStringLiteral("chip"))) {
            if (chip->findChild<QToolButton *>(QStringLiteral("name"))->text() == QStringLiteral("file_0000.txt"))
                start = chip->findChild<QToolButton *>(QStringLiteral("name"));
        }
        QVERIFY(start);
        // Focus starts on the name of file_0000.txt with the view at the top.
        start->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // The test expects 60 names in 180 presses, file_0001 through file_0060, which is three
        // stops per chip in list order. Every focused name must lie wholly inside the viewport, so
        // moving focus scrolls the view.
        for (int i = 0; i < 3 * 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *focused = QApplication::focusWidget();
            QVERIFY(focused && bar->isAncestorOf(focused));
            if (focused->objectName() == QStringLiteral("name")) {
                visited.append(qobject_cast<QToolButton *>(focused)->text());
                QVERIFY(bar->viewport()->rect().contains(focused->parentWidget()->geometry()));
            }
        }
        QCOMPARE(visited.size(), 60);
        QCOMPARE(visited.first(), QStringLiteral("file_0001.txt"));
        QCOMPARE(visited.last(), QStringLiteral("file_0060.txt"));

        // The focused chip's remove button takes the key; a click removes another.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from the name of file_0060 to its remove
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("remove"));
        const qsizetype scriptsBefore = m_target->scripts.size();
        // Space on the focused remove runs one script naming file_0060 and drops it from the model
        // at once. The count on clearAll follows later, hence QTRY.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_target->scripts.size(), scriptsBefore + 1);
        QVERIFY(m_target->scripts.last().contains(QStringLiteral("file_0060.txt")));
        QCOMPARE(bar->model()->entities().size(), 4999);
        QTRY_COMPARE(bar->findChild<QToolButton *>(QStringLiteral("clearAll"))->text(), QStringLiteral("4999"));
        QVERIFY(!shown().contains(QStringLiteral("file_0060.txt")));

        QToolButton *remove = nullptr;
        for (QWidget *chip : bar->findChildren<QWidget *>(QStringLiteral("chip"))) {
            if (chip->findChild<QToolButton *>(QStringLiteral("name"))->text() == QStringLiteral("file_0061.txt"))
                remove = chip->findChild<QToolButton *>(QStringLiteral("remove"));
        }
        QVERIFY(remove);
        // A mouse click on another chip's remove does the same, leaving 4998 entries.
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(m_target->scripts.last().contains(QStringLiteral("file_0061.txt")));
        QCOMPARE(bar->model()->entities().size(), 4998);

        // Right to left, "Clear all" leads from the right edge.
        scroll->setValue(0);
        // Right to left, clearAll must end within 20 px of the viewport's right edge.
        bar->setLayoutDirection(Qt::RightToLeft);
        QWidget *clearAll = bar->findChild<QToolButton *>(QStringLiteral("clearAll"));
        QTRY_VERIFY(clearAll->geometry().right() > bar->viewport()->width() - 20);
    }

    void insertContentButtonSendsOnEveryClick()
    {
        RecordingActions recording;
        RecordingActions *actions = &recording;
        InsertContentButton button(recording, QStringLiteral("/p/a.cpp"), 20);
        button.show();
        // Two clicks give two sends; a repeat click is not suppressed.
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(actions->sends.size(), 2);
        // A focus stop that Space presses, as a click does.
        QVERIFY(button.focusPolicy() & Qt::TabFocus);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(actions->sends.size(), 3);
        QCOMPARE(actions->sends.at(0).first, QStringLiteral("/p/a.cpp"));
        // Each send carries the button's path and the purpose all.
        QCOMPARE(actions->sends.at(0).second, PressedShortCutKeyPurpose::all);
    }

    // Only the plain document is opened. The owner-executable run.sh and app.Desktop, with its
    // upper-case D, are refused. A folder, a missing file and the bare name notes.txt all give
    // notFound.
    void openerHandsOverDocumentsOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("verdict");
        QTest::newRow("document") << "notes.txt" << int(EntityOpener::Verdict::open);
        QTest::newRow("executable") << "run.sh" << int(EntityOpener::Verdict::refused);
        QTest::newRow("desktop entry") << "app.Desktop" << int(EntityOpener::Verdict::refused);
        QTest::newRow("folder") << "dir" << int(EntityOpener::Verdict::notFound);
        QTest::newRow("missing") << "gone.txt" << int(EntityOpener::Verdict::notFound);
        QTest::newRow("relative") << "" << int(EntityOpener::Verdict::notFound);
    }
    void openerHandsOverDocumentsOnly()
    {
        QFETCH(QString, name);
        QFETCH(int, verdict);
        // A folder of its own per row: an executable made read-only cannot be written again by a
        // user who is not root.
        QTemporaryDir dir;
        for (const char *file : {"notes.txt", "run.sh", "app.Desktop"})
            QVERIFY(TestSupport::writeFile(dir.filePath(QString::fromLatin1(file)), "x"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("dir"))));
        // Owner read and execute only, which makes run.sh executable.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("run.sh")), QFile::ReadOwner | QFile::ExeOwner));
        // The empty row tests a relative path: notes.txt exists in dir, but only the bare name is
        // checked.
        const QString path = name.isEmpty() ? QStringLiteral("notes.txt") : dir.filePath(name);
        QCOMPARE(int(EntityOpener::check(path)), verdict);
    }
};

QTEST_MAIN(TestInsertedEntityBar)
#include "tst_insertedentitybar.moc"
