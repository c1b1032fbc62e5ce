#pragma once

#include "../backup/BackupTestSupport.h"
#include "backup/ui/BackupOutcomeSnackBars.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// A window with the app's navigator (pages are pushed on it, snack bars shown in it), and helpers
// to find and press what the backup screens show.
namespace BackupUiTestSupport {

struct Host
{
    QWidget window;
    Navigator *navigator = new Navigator;
    Host()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(navigator);
        navigator->push(new QWidget); // the page beneath, as the home page is
        GlobalKeys::set(GlobalKeys::navigator, navigator);
        // The app's background, so screenshots look as on screen.
        const Rgb end = UserPreferences::gradientEnd;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(end.r, end.g, end.b));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(900, 700);
        window.show();
    }
};

template <typename T> T *top(const Host &host)
{
    return qobject_cast<T *>(host.navigator->top());
}

// The visible dialog with this object name (or any visible dialog for an empty name).
inline QDialog *dialog(const QString &name = {})
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
            return d;
    }
    return nullptr;
}

inline QDialog *dialogTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (d && d->isVisible() && d->windowTitle() == title)
            return d;
    }
    return nullptr;
}

inline QPushButton *button(QWidget *in, const QString &text)
{
    for (QPushButton *b : in->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

inline void press(QWidget *in, const QString &text)
{
    QPushButton *b = button(in, text);
    QVERIFY2(b, qPrintable(QStringLiteral("no button ") + text));
    QVERIFY2(b->isEnabled(), qPrintable(text + QStringLiteral(" is disabled")));
    b->click();
}

// Every text shown by the labels below `in`, in one list.
inline QStringList texts(QWidget *in)
{
    QStringList out;
    for (QLabel *label : in->findChildren<QLabel *>()) {
        if (label->isVisibleTo(in) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

// A new run's backups for the next test, their outcomes shown as the program shows them.
inline void renewBackups(std::unique_ptr<BackupTestSupport::Backups> &backups)
{
    // Screens the last test left for deletion still hold the old store.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backups = std::make_unique<BackupTestSupport::Backups>();
    showBackupOutcomes(backups->creator);
    TestSupport::clearDataFolder();
}

} // namespace BackupUiTestSupport
