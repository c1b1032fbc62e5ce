/*
 * Checks keyboard behaviour and colour contrast, with FocusRing and EnterKey installed on the
 * application once for all tests. The focus test tabs forward and back through one control of each
 * kind, in light and dark themes. It requires FocusRing::target() to follow keyboard focus and the
 * window image to change on each press, while focus set in code or by a mouse click leaves no
 * target. Other tests check that a destructive BackupDialog defaults to Cancel, that Enter, keypad
 * Enter and Space press focused buttons, tiles and chip buttons but not a check box, and that
 * success and error colours reach the WCAG 4.5 ratio. cleanup returns to the light theme after
 * every test.
 */
#include "Screenshots.h"
#include "backup/ui/BackupDialog.h"
#include "shell/UserPreferences.h"
#include "shell/ui/EnterKey.h"
#include "shell/ui/FocusRing.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each 0..1 channel is linearised, then weighted 0.2126, 0.7152 and
    // 0.0722; white gives 1.0 and black 0.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    // The brighter colour goes on top, so argument order does not matter; results run from 1 to
    // 21, e.g. white on black (1.05)/(0.05) = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A custom painted control: it draws nothing of its own for focus.
class PaintedTile : public QWidget
{
public:
    // Has no paintEvent, so any visible change on focus can only come from FocusRing.
    PaintedTile()
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(80, 40);
    }
};
} // namespace

// Where the keyboard is, in both themes, and which answer the keyboard gives to a question that
// deletes or overwrites.
class TestKeyboardAndTheme : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed on qApp, so every widget in every test is covered for the whole run.
        FocusRing::install(qApp);
        EnterKey::install(qApp);
    }
    void cleanup()
    {
        // Runs after each test function, so a dark row cannot leak into the next test.
        UserPreferences::themeMode = ThemeMode::light;
        Theme::applyScaleAndThemes();
    }

    void tabShowsARingOnEveryKindOfControl_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(ThemeMode::light);
        QTest::newRow("dark") << int(ThemeMode::dark);
    }
    void tabShowsARingOnEveryKindOfControl()
    {
        QFETCH(int, theme);
        UserPreferences::themeMode = ThemeMode(theme);
        Theme::applyScaleAndThemes();
        QWidget window;
        // Lets the stylesheet background paint on a plain QWidget, so the ring is drawn against
        // the theme's dialog background.
        window.setAttribute(Qt::WA_StyledBackground);
        window.setObjectName(QStringLiteral("keyboardWindow"));
        window.setStyleSheet(
            QStringLiteral("#keyboardWindow { background: %1; }").arg(Theme::css(Theme::current().dialogBackground)));
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        QList<QWidget *> controls{UiKit::filledButton(QStringLiteral("Filled")),
                                  UiKit::outlinedButton(QStringLiteral("Outlined")),
                                  UiKit::compactIconButton(
                                      QStringLiteral("close"), [] {}, QStringLiteral("Close")),
                                  new QCheckBox(QStringLiteral("Check")),
                                  new QLineEdit,
                                  new PaintedTile};
        for (QWidget *c : controls) {
            // StrongFocus so every control, including PaintedTile and the icon button, takes Tab
            // focus.
            c->setFocusPolicy(Qt::StrongFocus);
            row->addWidget(c);
        }
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // OtherFocusReason is focus from code, which the ring must ignore.
        controls.constFirst()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), controls.constFirst());
        QCOMPARE(FocusRing::target(), nullptr); // not the keyboard's doing

        // Grabs the window before and after each key; a different image proves the ring was drawn
        // for that control.
        const auto press = [&](Qt::Key key, QWidget *expected) {
            const QImage before = window.grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), key);
            QTRY_COMPARE(QApplication::focusWidget(), expected);
            QCOMPARE(FocusRing::target(), expected);
            QVERIFY2(window.grab().toImage() != before, expected->metaObject()->className());
        };
        // With six controls, Tab visits indices 1 to 5, then Backtab visits 4 back to 0, so each
        // control gets focus from both directions.
        for (qsizetype i = 1; i < controls.size(); ++i)
            press(Qt::Key_Tab, controls.at(i));
        for (qsizetype i = controls.size() - 2; i >= 0; --i)
            press(Qt::Key_Backtab, controls.at(i));
        Screenshots::save(&window, QStringLiteral("focus-ring-") +
                                       QLatin1String(theme == int(ThemeMode::dark) ? "dark" : "light"));

        // Focus taken by a click shows no ring.
        QTest::mouseClick(controls.at(4), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), controls.at(4));
        QCOMPARE(FocusRing::target(), nullptr);
    }

    // Enter gives the safe answer and Escape cancels: the action runs only when clicked.
    void destructiveQuestionsDefaultToCancel_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void destructiveQuestionsDefaultToCancel()
    {
        QFETCH(int, key);
        QWidget host;
        host.resize(600, 400);
        host.show();
        int acted = 0;
        // QPointer turns null once the dialog is deleted, which QTRY_VERIFY waits for.
        QPointer<BackupDialog> dialog = BackupDialog::confirm(
            &host, QStringLiteral("Confirm Delete"), QStringLiteral("Are you sure?"), QStringLiteral("Delete"),
            BackupDialog::ButtonKind::destructive, [&acted](BackupDialog *d) {
                // Counts runs of the destructive action; any run would also close the dialog, so
                // acted tells which button closed it.
                ++acted;
                d->close();
            });
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        auto *action = dialog->findChild<QPushButton *>(QStringLiteral("actionButton"));
        QVERIFY(cancel->isDefault());
        QVERIFY(!action->isDefault());
        QCOMPARE(dialog->focusWidget(), cancel);
        // Sent to the focused Cancel button, as a user's key would be.
        QTest::keyClick(cancel, Qt::Key(key));
        QTRY_VERIFY(!dialog);
        QCOMPARE(acted, 0);
    }

    // Enter and keypad Enter press the focused button, tile or chip button, as Space does, also
    // outside a dialog; a check box keeps Enter for its window.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        // Real keypad Enter events carry KeypadModifier, so the test sends it too.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        int pressed = 0;
        QPushButton *filled = UiKit::filledButton(QStringLiteral("Continue"));
        // The chip counts through its own callback; the others count through clicked, so each
        // press adds exactly one.
        QToolButton *chip = UiKit::compactIconButton(QStringLiteral("close"), [&pressed] { ++pressed; });
        auto *tile = new LanguageTile(QStringLiteral("English"));
        auto *check = new QCheckBox(QStringLiteral("Check"));
        for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{filled, chip, tile, check}) {
            b->setFocusPolicy(Qt::StrongFocus);
            row->addWidget(b);
            // Skipped for the chip so its press is not counted twice.
            if (b != chip)
                connect(b, &QAbstractButton::clicked, this, [&pressed] { ++pressed; });
        }
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int expected = 0;
        for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{filled, chip, tile}) {
            // TabFocusReason makes the focus look as if it came from the keyboard.
            b->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), b);
            QTest::keyClick(b, Qt::Key(key), modifiers);
            ++expected;
            QTRY_COMPARE(pressed, expected);
        }
        // Space toggles a check box by Qt's default, so the check box is tried only with the Enter
        // keys.
        if (key != Qt::Key_Space) {
            check->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), check);
            QTest::keyClick(check, Qt::Key(key), modifiers);
            // Neither counted nor checked: the check box did not take Enter.
            QCOMPARE(pressed, expected);
            QVERIFY(!check->isChecked());
        }
    }

    // Text on the success snack bar and on the delete button stays readable in both themes.
    void textOnColouredSurfacesIsReadable()
    {
        for (const ThemeData *t : {&Theme::light(), &Theme::dark()}) {
            // Success is judged with white text, error with its onError colour, in both themes.
            QVERIFY2(contrast(t->success, Qt::white) >= 4.5, t->dark ? "dark" : "light");
            QVERIFY2(contrast(t->error, t->onError) >= 4.5, t->dark ? "dark" : "light");
        }
    }
};

QTEST_MAIN(TestKeyboardAndTheme)
#include "tst_keyboardandtheme.moc"
