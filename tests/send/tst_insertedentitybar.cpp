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
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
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
        QVERIFY(bar->isHidden());

        const QString f = m_tmp.filePath(QStringLiteral("f.txt")), d = m_tmp.filePath(QStringLiteral("dir"));
        InsertedEntityEvent event;
        event.inserted_entity_content = {f, d};
        event.inserted_entity_path = {f};
        bar->onInsertedEntityEvent(event);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->findChildren<QWidget *>(QStringLiteral("chip")).size(), 3);
        QCOMPARE(bar->findChild<QToolButton *>(QStringLiteral("clearAll"))->text(), QStringLiteral("3"));
        QCOMPARE(bar->findChildren<QToolButton *>(QStringLiteral("name")).at(1)->text(), QStringLiteral("dir"));
        QVERIFY(bar->height() <= int(window.height() * 0.12));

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
        QCOMPARE(m_target->scripts.size(), 2);
        QVERIFY(m_target->scripts.at(1).startsWith(
            QStringLiteral("_updateInsertedEntityOfTextArea([{\"deletedEntityPath\":")));
        QVERIFY(bar->isHidden());
    }

    void insertContentButtonSendsOnEveryClick()
    {
        RecordingActions recording;
        RecordingActions *actions = &recording;
        InsertContentButton button(recording, QStringLiteral("/p/a.cpp"), 20);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(actions->sends.size(), 2);
        QCOMPARE(actions->sends.at(0).first, QStringLiteral("/p/a.cpp"));
        QCOMPARE(actions->sends.at(0).second, PressedShortCutKeyPurpose::all);
    }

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
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("run.sh")), QFile::ReadOwner | QFile::ExeOwner));
        const QString path = name.isEmpty() ? QStringLiteral("notes.txt") : dir.filePath(name);
        QCOMPARE(int(EntityOpener::check(path)), verdict);
    }
};

QTEST_MAIN(TestInsertedEntityBar)
#include "tst_insertedentitybar.moc"
