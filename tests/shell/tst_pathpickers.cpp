#include "shell/QtTranslations.h"
#include "shell/ui/PathPickers.h"
#include "shell/ui/Theme.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>

namespace {
// Columns where the button's icon and text put ink: its picture against the same button bare.
std::pair<int, int> inkColumns(QPushButton *button)
{
    const QImage full = button->grab().toImage();
    const QString text = button->text();
    const QIcon icon = button->icon();
    button->setText(QString());
    button->setIcon(QIcon());
    const QImage bare = button->grab().toImage();
    button->setText(text);
    button->setIcon(icon);
    int first = full.width();
    int last = -1;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            if (full.pixel(x, y) != bare.pixel(x, y)) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}
} // namespace

class TestPathPickers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Theme::applyScaleAndThemes();
        QVERIFY(QtTranslations::use(LocaleCode::ar));
        qApp->setLayoutDirection(Qt::RightToLeft);
    }

    // In a right-to-left window the folder picker's buttons show their whole label, icon and text
    // together in the middle, and its look-in box reads a path left to right, its first slash first.
    void folderPickerReadsRightToLeft()
    {
        QWidget window;
        window.resize(900, 650);
        window.show();
        PathPickers::native().pickFolder(&window, [](const QString &) {});
        auto *picker = window.findChild<QFileDialog *>();
        QVERIFY(picker);
        picker->setDirectory(QStringLiteral("/usr"));
        QVERIFY(QTest::qWaitForWindowExposed(picker));

        int checked = 0;
        for (QPushButton *button : picker->findChildren<QPushButton *>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            // Whether a dialog's buttons carry icons is the desktop's choice; offscreen they have none.
            if (button->icon().isNull())
                button->setIcon(button->style()->standardIcon(QStyle::SP_DialogCancelButton));
            ++checked;
            const QString name = button->text();
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
            const auto [first, last] = inkColumns(button);
            const int leftGap = first;
            const int rightGap = button->width() - 1 - last;
            QVERIFY2(leftGap >= 3 && rightGap >= 3,
                     qPrintable(QStringLiteral("%1: %2 %3").arg(name).arg(leftGap).arg(rightGap)));
            QVERIFY2(qAbs(leftGap - rightGap) <= 4,
                     qPrintable(QStringLiteral("%1: %2 %3").arg(name).arg(leftGap).arg(rightGap)));
        }
        QCOMPARE(checked, 2);

        auto *lookIn = picker->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
        QVERIFY(lookIn);
        QTRY_COMPARE(lookIn->currentText(), QStringLiteral("/usr"));
        // The box is left to right whatever the window's direction, so it paints alike in both.
        const QImage inRightToLeft = lookIn->grab().toImage();
        qApp->setLayoutDirection(Qt::LeftToRight);
        const QImage inLeftToRight = lookIn->grab().toImage();
        qApp->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(inRightToLeft.size(), inLeftToRight.size());
        QVERIFY(inRightToLeft == inLeftToRight);
    }
};

QTEST_MAIN(TestPathPickers)
#include "tst_pathpickers.moc"
