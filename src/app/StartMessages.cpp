/*
 * Opens the program's start-time message boxes without waiting, in the language read from the
 * preferences, and gathers store notices about unusable files into a single warning box.
 * openMessage builds every box as plain text that deletes itself on close, and lays it out right
 * to left for Arabic. tellStoreNotices queues showNotices on each report and once more for notices
 * found earlier. showNotices either refreshes the open box or opens a new one, naming at most
 * kNamedNotices files and counting the rest.
 */
#include "app/StartMessages.h"

#include "shell/QtTranslations.h"
#include "shell/Translate.h"
#include "shell/UserPreferences.h"

#include <QPointer>

namespace {
QMessageBox *openMessage(QMessageBox::Icon icon, const QString &text, QWidget *parent)
{
    // These show before the window has loaded anything: Qt's own button texts in the language too.
    QtTranslations::use(UserPreferences::language);
    auto *box = new QMessageBox(icon, QStringLiteral("Tavrelune"), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // Because the box deletes itself when closed, a caller's pointer goes stale at that point; the
    // notice box follows this through its QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (UserPreferences::language == LocaleCode::ar)
        box->setLayoutDirection(Qt::RightToLeft);
    box->open();
    return box;
}
} // namespace

QMessageBox *StartMessages::openAlreadyRunning(QWidget *parent)
{
    // Only the language is read, so that translate and Qt's own buttons follow the user's last
    // choice even though no store is loaded yet.
    UserPreferences::readLanguageOnly();
    return openMessage(QMessageBox::Information, translate(QStringLiteral("Tavrelune is already running.")), parent);
}

QMessageBox *StartMessages::openRunningWithoutLock(const QString &reason, QWidget *parent)
{
    UserPreferences::readLanguageOnly();
    return openMessage(
        QMessageBox::Warning,
        fillPlaceholder(translate(QStringLiteral("Tavrelune could not lock its data folder (%s). If another Tavrelune "
                                                 "uses the same folder, changes made in either one may be lost.")),
                        QStringLiteral("%s"), reason),
        parent);
}

namespace {
// A path has no spaces to wrap at, and a name like "action_blocks_history.json.unreadable-1" is
// wider than a narrow screen's box: a zero-width space after each separator and each of . _ -
// lets the box wrap it instead of running past its edge.
QString wrappablePath(const QString &path)
{
    QString wrappable;
    // Room is reserved for one zero-width space per four characters; a path with more separators
    // simply makes the string grow.
    wrappable.reserve(path.size() * 5 / 4);
    for (const QChar c : path) {
        wrappable += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            wrappable += QChar(0x200B);
    }
    return leftToRight(wrappable);
}
} // namespace

QString StartMessages::storeNoticeText(const StoreNotice &notice)
{
    const QString file = wrappablePath(notice.file);
    QString what;
    switch (notice.kind) {
    case StoreNotice::Kind::partial:
        // When atLeast is set the count is only a lower bound, so no number is shown; a zero count
        // on a damaged file means every record was recovered.
        if (notice.atLeast)
            what =
                translate(QStringLiteral("Part of %f could not be read. How many records were left out is not known."));
        else if (notice.leftOut == 0)
            what = translate(QStringLiteral("%f was damaged, but all of its records could be read."));
        else
            what = translate(QStringLiteral("Part of %f could not be read. Records left out: %n."));
        break;
    case StoreNotice::Kind::unreadable:
        what = translate(QStringLiteral("%f could not be read."));
        break;
    case StoreNotice::Kind::notRegular:
        what = translate(QStringLiteral("%f is not a regular file; it was not read."));
        break;
    case StoreNotice::Kind::tooLarge:
        what = translate(QStringLiteral("%f is too large to be one of Tavrelune's files; it was not read."));
        break;
    }
    // With no copy path the file is said to be left in place; otherwise the copy's path is made
    // wrappable in the same way as the file's.
    const QString where = notice.copy.isEmpty() ? translate(QStringLiteral("It is left as it is."))
                                                : translateWith(QStringLiteral("The file as it was is kept at %c"),
                                                                {{QStringLiteral("%c"), wrappablePath(notice.copy)}});
    return fillPlaceholders(what,
                            {{QStringLiteral("%f"), file}, {QStringLiteral("%n"), QString::number(notice.leftOut)}}) +
           QLatin1Char(' ') + where;
}

namespace {
// However many files a damaged folder holds, the box names a few and counts the rest.
constexpr int kNamedNotices = 6;

// The box is null once it has closed; named holds the texts of the listed files, and more counts
// the files that were only counted.
struct NoticeBox
{
    QPointer<QMessageBox> box;
    QStringList named;
    int more = 0;
};

NoticeBox &noticeBox()
{
    static NoticeBox s_box;
    return s_box;
}

QString noticeBoxText(const NoticeBox &shown)
{
    QString text = shown.named.join(QStringLiteral("\n\n"));
    if (shown.more > 0)
        text += QStringLiteral("\n\n") + translateWith(QStringLiteral("Other files that could not be read: %n."),
                                                       {{QStringLiteral("%n"), QString::number(shown.more)}});
    return text;
}

void showNotices(const QPointer<QWidget> &parent, StoreNotices &told)
{
    const QList<StoreNotice> notices = told.take();
    if (notices.isEmpty())
        return;
    NoticeBox &shown = noticeBox();
    // After the box is closed the lists start over, so a new box does not repeat files that were
    // already shown.
    if (!shown.box) {
        shown.named.clear();
        shown.more = 0;
    }
    for (const StoreNotice &notice : notices) {
        // For example, with six files already named and three new notices, all three only raise
        // more, to 3, and the text ends with that count.
        if (shown.named.size() < kNamedNotices)
            shown.named.append(StartMessages::storeNoticeText(notice));
        else
            ++shown.more;
    }
    // An open box has its whole text replaced, so the list grows in the same box instead of a
    // second one opening.
    if (shown.box)
        shown.box->setText(noticeBoxText(shown));
    else
        shown.box = openMessage(QMessageBox::Warning, noticeBoxText(shown), parent);
}
} // namespace

void StartMessages::tellStoreNotices(QWidget *parent, StoreNotices &notices)
{
    // The QPointer hands a null parent to the queued calls once the window is gone; told is a raw
    // pointer, so the notices must outlive parent.
    const QPointer<QWidget> window(parent);
    StoreNotices *told = &notices;
    // The call is queued so that reports run from the event loop, and using parent as the context
    // ends the connection when parent is destroyed.
    QObject::connect(
        told, &StoreNotices::reported, parent, [window, told] { showNotices(window, *told); }, Qt::QueuedConnection);
    // The ones found before the window was there.
    QMetaObject::invokeMethod(
        parent, [window, told] { showNotices(window, *told); }, Qt::QueuedConnection);
}
