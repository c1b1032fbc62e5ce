#include "Screenshots.h"
#include "ShortcutFields.h"
#include "StandInPages.h"
#include "TestLog.h"
#include "TestSupport.h"
#include "backup/ui/BackupDialog.h"
#include "platform/ui/X11Runner.h"
#include "send/NativeChannel.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/ShortcutRoutes.h"
#include "send/ui/ShortcutSetupPage.h"
#include "send/ui/TutorialGuide.h"
#include "send/ui/TutorialPicture.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace ShortcutFields;

namespace {

QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

bool shownIn(QWidget *widget, QWidget *card)
{
    return widget && widget->isVisibleTo(card);
}
} // namespace

// The Setup Shortcut Keys page on a real X display, with the runner holding the keys it saves.
// The shortcut pages lead on to each other as in the program.
struct ShortcutPages : StandInPages
{
    NativeChannel channel;
    void openShortcutSetupPage(QWidget *from, bool openedFromSettings) override
    {
        ShortcutRoutes::openSetupPage(*this, channel.app(), from, openedFromSettings);
    }
    void openShortcutTutorialGuide(QWidget *from, bool openedFromSettings) override
    {
        ShortcutRoutes::openTutorialGuide(*this, from, openedFromSettings, openUrl);
    }
    // What the guides opened from here open their links with.
    UrlOpener openUrl = openInDesktopBrowser;
};

class TestShortcutSetupPage : public QObject
{
    Q_OBJECT

    QWidget m_window;
    ShortcutPages m_pages;
    Navigator *m_navigator = nullptr;
    QWidget *m_base = nullptr;
    X11Runner *m_runner = nullptr;
    QStringList m_requests;

    ShortcutSetupPage *openPage(bool fromSettings)
    {
        m_pages.openShortcutSetupPage(m_base, fromSettings);
        auto *page = qobject_cast<ShortcutSetupPage *>(m_navigator->top());
        if (page)
            [page] { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000); }();
        return page;
    }

    template <typename T> static T *in(ShortcutSetupPage *page, Field field, const char *name)
    {
        return page->rowCard(field)->findChild<T *>(QString::fromLatin1(name));
    }

    // A choice as the user makes it: "Select" is index 0.
    static void choose(ShortcutSetupPage *page, Field field, const char *list, const QString &key)
    {
        auto *combo = in<QComboBox>(page, field, list);
        const int index = key.isEmpty() ? 0 : combo->findText(key);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static bool rowInView(ShortcutSetupPage *page, Field field)
    {
        QWidget *row = page->rowCard(field);
        QScrollArea *scroll = page->scrollArea();
        const int top = row->mapTo(scroll->widget(), QPoint()).y() - scroll->verticalScrollBar()->value();
        return top >= 0 && top < scroll->viewport()->height();
    }

    template <typename T> T *topDialog(ShortcutSetupPage *page, const char *name)
    {
        T *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = page->findChild<T *>(QString::fromLatin1(name))) && dialog->isVisible()); }();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        TestLog::setSink(captureLog);
        ShortcutKeySettingsStore::loadShortcutSettings();
        m_pages.channel.app().setMethodCallHandler(
            [this](const QString &method, const QVariant &, const ChannelEndpoint::Responder &respond) {
                m_requests.append(method);
                respond(ChannelReply::ok());
            });
        m_runner = new X11Runner(m_pages.channel.runner(), &ShortcutKeySettingsStore::currentShortcutSettings, this);
        QVERIFY(m_runner->isActive());
        ShortcutKeySettingsStore::sendShortcutsToWindows(m_pages.channel.app());
        QTRY_COMPARE(m_runner->grabbedKeys(),
                     QStringList({"Alt + 1", "Alt + 2", "Alt + 3", "Ctrl + 3", "Ctrl + 4", "Ctrl + 5"}));

        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new Navigator;
        layout->addWidget(m_navigator);
        GlobalKeys::set(GlobalKeys::navigator, m_navigator);
        m_base = new QWidget;
        m_navigator->push(m_base);
        m_window.resize(400, 600); // the smallest window
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void init()
    {
        QVERIFY(ShortcutKeySettingsStore::updateShortcutSettings(ShortcutKeySettings::defaultShortcutSettings()));
        m_requests.clear();
        s_log.clear();
    }

    void cleanup()
    {
        for (QWidget *dialog : m_window.findChildren<QDialog *>())
            dialog->close();
        while (m_navigator->depth() > 1)
            m_navigator->pop();
    }

    void defaultsShowEightCheckedRows()
    {
        ShortcutSetupPage *page = openPage(true);
        QVERIFY(page);
        const QList<Field> expected{editorFile, editorFolder, fileContent, filePath,
                                    structure,  snippet,      allCode,     selectedAndAll};
        QCOMPARE(page->shownRows(), expected);
        for (Field field : expected) {
            QWidget *card = page->rowCard(field);
            QVERIFY(card->isVisible());
            QVERIFY(shownIn(in<QLabel>(page, field, "checkMark"), card));
            QVERIFY(!shownIn(in<QWidget>(page, field, "conflictLine"), card));
            QVERIFY(!shownIn(in<QWidget>(page, field, "invalidLine"), card));
        }
        QCOMPARE(in<QLabel>(page, snippet, "usageText")->text(), QStringLiteral("Usage: Ctrl + 3"));
        Screenshots::save(&m_window, QStringLiteral("shortcut-setup-defaults"));
        QCOMPARE(in<QComboBox>(page, snippet, "symbolKeyList")->currentText(), QStringLiteral("3"));
        QVERIFY(in<QToolButton>(page, snippet, "ctrlToggle")->isChecked());

        // "Not applicable": still checked off as valid, the editor dimmed and out of reach.
        in<QCheckBox>(page, snippet, "notApplicable")->click();
        QWidget *card = page->rowCard(snippet);
        QVERIFY(shownIn(in<QLabel>(page, snippet, "checkMark"), card));
        QVERIFY(!shownIn(in<QLabel>(page, snippet, "usageText"), card));
        auto *dim = qobject_cast<QGraphicsOpacityEffect *>(in<QWidget>(page, snippet, "keyEditor")->graphicsEffect());
        QVERIFY(dim);
        QCOMPARE(dim->opacity(), 0.4);
        QVERIFY(!in<QToolButton>(page, snippet, "ctrlToggle")->isEnabled());
    }

    void separateEditorKeysShowFiveEntityRowsAndTheirConflicts()
    {
        ShortcutSetupPage *page = openPage(true);
        choose(page, editorFolder, "symbolKeyList", QStringLiteral("D"));
        QCOMPARE(page->shownRows().size(), 10);
        QCOMPARE(page->shownRows().at(4), folderContent);

        QWidget *card = page->rowCard(fileContent);
        QVERIFY(shownIn(in<QWidget>(page, fileContent, "conflictLine"), card));
        QCOMPARE(in<QLabel>(page, fileContent, "conflictText")->text(),
                 QStringLiteral("Conflict: Shortcut same as 'All Files in Folder'"));
        QCOMPARE(in<QLabel>(page, folderContent, "conflictText")->text(),
                 QStringLiteral("Conflict: Shortcut same as 'Single File'"));
        QVERIFY(!shownIn(in<QLabel>(page, fileContent, "checkMark"), card));
        page->scrollToPicker(fileContent);
        QTRY_VERIFY(rowInView(page, fileContent));
        Screenshots::save(&m_window, QStringLiteral("shortcut-setup-conflict"));

        // "Go to" brings the other row into view.
        page->scrollArea()->verticalScrollBar()->setValue(0);
        QVERIFY(!rowInView(page, folderContent));
        in<QPushButton>(page, fileContent, "goToButton")->click();
        QTRY_VERIFY(rowInView(page, folderContent));

        // Tab goes down the rows as they stand, not in the order their cards were made.
        QList<Field> tabbed;
        QWidget *from = in<QCheckBox>(page, editorFile, "notApplicable");
        for (int presses = 0; presses < 200 && from; ++presses) {
            for (Field field : page->shownRows()) {
                if (from == in<QCheckBox>(page, field, "notApplicable") && !tabbed.contains(field))
                    tabbed.append(field);
            }
            from = from->nextInFocusChain();
            while (from && !((from->focusPolicy() & Qt::TabFocus) && from->isVisible() && from->isEnabled()))
                from = from->nextInFocusChain();
        }
        QCOMPARE(tabbed, page->shownRows());

        // Saving stops at the conflict with the error snack bar.
        const QByteArray before = TestSupport::readFile(ShortcutKeySettingsStore::shortcutSettingsFile());
        page->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Please resolve all shortcut conflicts before saving."));
        QCOMPARE(TestSupport::readFile(ShortcutKeySettingsStore::shortcutSettingsFile()), before);
    }

    void saveScrollsToTheFirstInvalidKeyChecked()
    {
        ShortcutSetupPage *page = openPage(true);
        choose(page, structure, "symbolKeyList", QString());
        choose(page, snippet, "symbolKeyList", QString());
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        page->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QVERIFY(shownIn(in<QWidget>(page, structure, "invalidLine"), page->rowCard(structure)));
        QVERIFY(shownIn(in<QWidget>(page, snippet, "invalidLine"), page->rowCard(snippet)));
        QTRY_VERIFY(rowInView(page, snippet));
        QVERIFY(!rowInView(page, structure));
        QCOMPARE(ShortcutKeySettingsStore::currentShortcutSettings(), ShortcutKeySettings::defaultShortcutSettings());

        // Default, once confirmed, puts the keys back and the error lines away; nothing is saved.
        page->findChild<QPushButton *>(QStringLiteral("defaultButton"))->click();
        auto *dialog = topDialog<BackupDialog>(page, "resetDialog");
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->isDefault());
        dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
        QCOMPARE(page->form().settingsFromPickers(), ShortcutKeySettings::defaultShortcutSettings());
        QVERIFY(!shownIn(in<QWidget>(page, snippet, "invalidLine"), page->rowCard(snippet)));
        QVERIFY(shownIn(in<QLabel>(page, snippet, "checkMark"), page->rowCard(snippet)));
    }

    void unchangedSaveLeavesOrGoesOn()
    {
        ShortcutSetupPage *fromSettings = openPage(true);
        QPointer<ShortcutSetupPage> guard(fromSettings);
        fromSettings->saveShortcutSetup();
        QTRY_VERIFY(!guard);
        QCOMPARE(m_navigator->top(), m_base);

        ShortcutSetupPage *walkThrough = openPage(false);
        walkThrough->saveShortcutSetup();
        auto *guide = qobject_cast<TutorialGuide *>(m_navigator->top());
        QVERIFY(guide);
        QVERIFY(guide->findChild<QPushButton *>(QStringLiteral("continueButton")));
        QVERIFY(!guide->findChild<QToolButton *>(QStringLiteral("backButton")));
        QCOMPARE(m_navigator->depth(), 3); // pushed over the page
    }

    void changedSaveRegrabsTheKeysAtOnce()
    {
        ShortcutSetupPage *page = openPage(false);
        choose(page, allCode, "symbolKeyList", QStringLiteral("7"));
        page->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        auto *notice = topDialog<BackupDialog>(page, "restartNotice");
        QCOMPARE(ShortcutKeySettingsStore::currentShortcutSettings()->preferredAllCodeShortcut,
                 QStringLiteral("Ctrl + 7"));
        QVERIFY(TestSupport::readFile(ShortcutKeySettingsStore::shortcutSettingsFile()).contains("Ctrl + 7"));
        QTRY_VERIFY(m_runner->grabbedKeys().contains(QStringLiteral("Ctrl + 7")));
        QVERIFY(!m_runner->grabbedKeys().contains(QStringLiteral("Ctrl + 4")));

        QSignalSpy finished(m_runner, &X11Runner::requestFinished);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+7")}), 0);
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_requests, QStringList{QStringLiteral("sendAllCode")});
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+4")}), 0);
        QVERIFY(!finished.wait(1000));
        QCOMPARE(m_requests.size(), 1);

        // The walk-through goes on to the guide once the notice is read.
        notice->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QTRY_VERIFY(qobject_cast<TutorialGuide *>(m_navigator->top()));
    }

    void aKeyAnotherProgramHoldsIsReported()
    {
        Display *other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const int keycode = XKeysymToKeycode(other, XK_9);
        XGrabKey(other, keycode, ControlMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
        XSync(other, False);

        ShortcutSetupPage *page = openPage(true);
        choose(page, snippet, "symbolKeyList", QStringLiteral("9"));
        page->saveShortcutSetup();
        QTRY_COMPARE(
            SnackBar::currentText(),
            QStringLiteral("Another program already uses the shortcut key Ctrl + 9. Please choose another key."));
        QVERIFY(SnackBar::currentIsError());
        QVERIFY(!m_runner->grabbedKeys().contains(QStringLiteral("Ctrl + 9")));
        XCloseDisplay(other);
    }

    void guideFromSettings()
    {
        QList<QUrl> opened;
        m_pages.openUrl = [&opened](const QUrl &url) {
            opened.append(url);
            return false;
        };
        m_pages.openShortcutTutorialGuide(m_base, true);
        m_pages.openUrl = openInDesktopBrowser;
        auto *guide = qobject_cast<TutorialGuide *>(m_navigator->top());
        QVERIFY(guide);
        QVERIFY(guide->findChild<QToolButton *>(QStringLiteral("backButton")));
        QVERIFY(!guide->findChild<QPushButton *>(QStringLiteral("continueButton")));
        QCOMPARE(guide->findChildren<QLabel *>(QStringLiteral("stepTitle")).size(), 7);
        Screenshots::save(&m_window, QStringLiteral("shortcut-guide"));
        for (TutorialPicture *picture : guide->findChildren<TutorialPicture *>())
            QVERIFY2(picture->isLoaded(), qPrintable(picture->objectName()));

        // The text is taller than the window: once its body has the keys, they move it.
        auto *body = guide->findChild<QScrollArea *>(QStringLiteral("guideScroll"));
        QVERIFY(body->focusPolicy() & Qt::TabFocus);
        QVERIFY(!body->accessibleName().isEmpty());
        QScrollBar *bar = body->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTest::keyClick(body, Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
        QTest::keyClick(body, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(body, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(body, Qt::Key_Down);
        QVERIFY(bar->value() > 0);

        guide->findChild<QAbstractButton *>(QStringLiteral("clickGuideButton"))->click();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://tavrelune.app/en/tutorials.html"))});
        QVERIFY(s_log.contains(QStringLiteral("Could not launch https://tavrelune.app/en/tutorials.html")));

        // A missing picture takes no room and says why.
        TutorialPicture missing(QStringLiteral("assets/tutorial/missing.jpg"), 400);
        QVERIFY(!missing.isLoaded());
        QCOMPARE(missing.sizeHint(), QSize(0, 0));
        QVERIFY(s_log.last().startsWith(QStringLiteral("Error loading image assets/tutorial/missing.jpg: ")));
    }
};

QTEST_MAIN(TestShortcutSetupPage)
#include "tst_shortcutsetuppage.moc"
