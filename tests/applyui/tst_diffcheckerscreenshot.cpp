#include "../apply/ApplyTestSupport.h"
#include "ApplyUiTestSupport.h"
#include "Screenshots.h"
#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/DiffCheckerDialog.h"
#include "apply/ui/DiffScrollPane.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/WidgetApplyUi.h"
#include "send/SendActions.h"
#include "shell//ui/Theme.h"

#include <QHBoxLayout>
#include <QTemporaryDir>

using namespace ApplyUiTestSupport;

namespace {

const QByteArray kOldMain = "#include <iostream>\n\nint main()\n{\n    std::cout << \"hello\" << std::endl;\n"
                            "    return 0;\n}\n";
const QString kNewMain = QStringLiteral("#include <iostream>\n#include \"greeting.h\"\n\nint main()\n{\n"
                                        "    std::cout << greeting() << std::endl;\n    return 0;\n}\n");
const QByteArray kOldGreeting = "#pragma once\n\nconst char *greeting();\n";
const QString kNewGreeting = QStringLiteral("#pragma once\n\n#include <string>\n\nstd::string greeting();\n");

} // namespace

// The road of an answer that changes two files, on a real display: the answer is applied, the
// history panel opens its entry, and the Difference Checker shows one of the two changes.
class TestDiffCheckerScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void twoFileAnswerInTheDifferenceChecker()
    {
        Theme::applyScaleAndThemes();
        WidgetApplyUi ui;
        ActionHistory::resetForTesting();
        InsertSettingsStore::resetForTesting();
        QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
        setSignInStatus(201);
        QTemporaryDir dir;
        const QString mainPath = dir.filePath(QStringLiteral("src/main.cpp"));
        const QString greetingPath = dir.filePath(QStringLiteral("src/greeting.h"));
        QVERIFY(TestSupport::writeFile(mainPath, kOldMain));
        QVERIFY(TestSupport::writeFile(greetingPath, kOldGreeting));

        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new Navigator;
        navigator->push(new QWidget);
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        SendActions send;
        auto *panel = new ActionHistoryPanel({ui, send, {}});
        panel->setFixedWidth(380);
        row->addWidget(navigator, 1);
        row->addWidget(panel);
        InsertPermissionButton permission(3); // the tab's, not shown here
        permission.selectInsertPermission(InsertSettings::aiProvidedPathId);
        appBackground(&window);
        window.resize(1500, 820);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QObject page;
        const AnswerTab tab{3, QStringLiteral("https://chat.example/c/7"),
                            QStringLiteral("Move the greeting into its own header"), &page};
        const AnswerEvent answer{AnsweringStatus::answered,
                                 QString(),
                                 {AnswerCodeBlock{mainPath, kNewMain, tab.currentUrl},
                                  AnswerCodeBlock{greetingPath, kNewGreeting, tab.currentUrl}}};
        QVERIFY(settle(AnswerApplier::autoApplyAnsweredBlocks(ui, tab, answer)));
        QCOMPARE(TestSupport::readFile(mainPath), kNewMain.toUtf8());

        // The refresh after the answer opens its entry.
        QTRY_COMPARE(panel->cards().size(), 1);
        ActionHistoryCard *card = panel->cards().first();
        QTRY_VERIFY(card->isExpanded());
        QCOMPARE(card->rows().size(), 2);
        Screenshots::save(&window, QStringLiteral("applyui-history-two-files"));

        auto *diff =
            named(card->findChildren<QWidget *>(QStringLiteral("changeRow")).first(), QStringLiteral("diffChecker"));
        QVERIFY(diff);
        diff->click();
        QTRY_VERIFY(qobject_cast<DiffCheckerDialog *>(navigator->top()));
        auto *checker = qobject_cast<DiffCheckerDialog *>(navigator->top());
        QTest::qWait(400); // let the first jump settle before the picture
        QVERIFY(checker->leftColumn()->paintedRowCount() > 0);
        QVERIFY(checker->rightColumn()->paintedRowCount() > 0);
        const QString shot = Screenshots::save(&window, QStringLiteral("applyui-difference-checker"));
        QVERIFY(QFile::exists(shot));
        checker->dismiss();
        setSignInStatus(0);
    }
};

QTEST_MAIN(TestDiffCheckerScreenshot)
#include "tst_diffcheckerscreenshot.moc"
