/*
 * Builds one history card: a row of action buttons above six label-and-value lines. The row is
 * omitted while the record is processing, and a spinner button sits at the right instead. Each
 * action button gets a short name made of its action, the record's label and its time. The
 * constructor remembers whether the record was processing and whether its folder and file lists
 * were empty. updateInPlace compares those flags with the record as it is now: if any differs it
 * returns false so the page rebuilds the card, otherwise it rewrites only the texts that changed.
 */
#include "backup/ui/BackupHistoryCard.h"

#include "backup/BackupDisplay.h"
#include "backup/ui/BackupUiKit.h"
#include "common/ShownText.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString pathLinesText(const QStringList &paths)
{
    // An empty preview shows the translated "None" instead of a blank line.
    const QStringList lines = BackupDisplay::pathPreview(paths);
    return lines.isEmpty() ? translate(QStringLiteral("None")) : shownText(lines.join(QLatin1Char('\n')));
}

QLabel *pathLines(const QStringList &paths)
{
    // An empty list is shown as plain value text, since it reads "None" rather than paths. This is
    // why a list becoming empty, or no longer empty, needs a rebuilt card.
    return paths.isEmpty() ? BackupUi::valueText(pathLinesText(paths)) : BackupUi::pathText(pathLinesText(paths));
}

QToolButton *action(const QString &icon, const QString &tooltip, const std::function<void()> &onPressed,
                    const char *name)
{
    // Callers pass the tooltip in English; it is translated here.
    QToolButton *button = UiKit::compactIconButton(icon, onPressed, translate(tooltip));
    button->setObjectName(QLatin1String(name));
    return button;
}

// What a card's control is called: what it does and which backup. Labels repeat (a backup is
// named after its option), so its time goes with it; the label gives way to keep the name short.
QString controlName(const QString &what, const BackupZip &record)
{
    constexpr qsizetype kNameChars = 56;
    // Commas are removed from the time because ", " is what separates the label from the time.
    const QString time = BackupDisplay::historyTime(record.created_time).remove(QLatin1Char(','));
    // The label gets at most 20 characters, fewer when the action and time leave less room; the 4
    // covers ": " and ", ". Example: a 14-character action and a 19-character time leave 56 - 14 -
    // 19 - 4 = 19.
    const qsizetype room = qMin<qsizetype>(20, kNameChars - what.size() - time.size() - 4);
    // The label is cut to 80 characters before simplified() collapses its whitespace, so a very
    // long label is not processed in full.
    QString label = record.user_label.left(4 * 20).simplified();
    if (label.size() > room)
        label = room < 4 ? QString() : label.left(room - 1) + QStringLiteral("…");
    // The result reads "what: label, time", or "what: time" when there is no label.
    return what + QStringLiteral(": ") + (label.isEmpty() ? time : label + QStringLiteral(", ") + time);
}
} // namespace

BackupHistoryCard::BackupHistoryCard(const BackupZipPtr &record, const Actions &actions, QWidget *parent)
    : QWidget(parent), m_record(record), m_builtProcessing(record->is_processing),
      m_builtNoFolders(record->allowed_folders.isEmpty()), m_builtNoFiles(record->allowed_files.isEmpty())
{
    setObjectName(QStringLiteral("backupCard"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(4));

    if (!record->is_processing) {
        auto *row = new QHBoxLayout;
        row->setSpacing(UiMetrics::px(4));
        row->addStretch(1);
        // Each button is kept with its English action so nameControls can name it again when the
        // label changes.
        const auto add = [&](QToolButton *button, const QString &what) {
            m_named.append({button, what});
            row->addWidget(button);
        };
        const auto addAction = [&](const QString &icon, const QString &what, const std::function<void()> &onPressed,
                                   const char *name) { add(action(icon, what, onPressed, name), what); };
        addAction(BackupUi::kRestoreIcon, QStringLiteral("Restore Backup"), actions.restore, "restoreBackup");
        // The collected toggle does not come from action(), and its state is compared again in
        // updateInPlace.
        m_collected = BackupUi::collectedButton(record->collected, actions.toggleCollected);
        // A toggle is named by what it marks; its state says whether the backup is.
        add(m_collected, QStringLiteral("Collected"));
        addAction(BackupUi::kDetailsIcon, QStringLiteral("View Details"), actions.viewDetails, "viewDetails");
        addAction(BackupUi::kEditIcon, QStringLiteral("Edit Label"), actions.editLabel, "editLabel");
        addAction(BackupUi::kDeleteIcon, QStringLiteral("Delete Backup"), actions.remove, "deleteBackup");
        column->addLayout(row);
        // Called after every button has been added, so m_named is complete.
        nameControls();
    }

    auto line = [&](const QString &icon, const char *name, QWidget *value) {
        column->addWidget(BackupUi::recordLine(icon, translate(QLatin1String(name)), value));
    };
    // The value labels are kept so updateInPlace can change their text without building the card
    // again.
    m_label = BackupUi::valueText(shownText(record->user_label));
    line(QStringLiteral("label"), "Backup Label", m_label);
    m_time = BackupUi::valueText(BackupDisplay::historyTime(record->created_time));
    UiKit::withStyledTooltip(m_time, translate(QStringLiteral("Date Format: Year-Month-Day, Hour:Minute:Second")));
    line(QStringLiteral("access_time"), "Created Time", m_time);
    m_size = BackupUi::valueText(BackupDisplay::formatBackupSize(record->size));
    line(QStringLiteral("storage"), "Backup Size", m_size);
    m_folders = pathLines(record->allowed_folders);
    line(QStringLiteral("folder"), "Folders", m_folders);
    m_files = pathLines(record->allowed_files);
    line(QStringLiteral("insert_drive_file"), "Included Files", m_files);
    m_prompt = BackupUi::valueText(BackupDisplay::promptPreview(record->user_prompt));
    line(QStringLiteral("chat"), "User Prompt", m_prompt);

    QWidget *body = content;
    if (record->is_processing) {
        // A spinner inside a disabled icon button, at the card's right edge.
        body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(content, 1);
        // The button has no icon and no action; it only frames the spinner.
        QToolButton *holder = UiKit::compactIconButton(QString(), nullptr);
        holder->setObjectName(QStringLiteral("processingSpinner"));
        auto *inner = new QHBoxLayout(holder);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(BackupUi::iconSpinner(), 0, Qt::AlignCenter);
        // Aligned to the top so the spinner stays level with the first line on a tall card.
        row->addWidget(holder, 0, Qt::AlignTop);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(UiKit::appCard(body));
}

void BackupHistoryCard::nameControls()
{
    // The cards' buttons are alike: each is named for its own backup.
    for (const auto &[button, what] : std::as_const(m_named))
        UiKit::setShortName(button, controlName(translate(what), *m_record));
}

bool BackupHistoryCard::updateInPlace()
{
    // Compares against the flags taken when the card was built, not against the texts on screen.
    const BackupZip &r = *m_record;
    // A path list that became empty or stopped being empty changes how its line is laid out.
    if (r.is_processing != m_builtProcessing || r.allowed_folders.isEmpty() != m_builtNoFolders ||
        r.allowed_files.isEmpty() != m_builtNoFiles)
        return false;
    // A text is only set when it differs, so unchanged lines are left alone.
    const auto set = [](QLabel *label, const QString &text) {
        if (label->text() != text)
            label->setText(text);
    };
    // This must come before m_label is set below, since it compares with the old text. Names are
    // rebuilt because controlName includes the label.
    if (m_label->text() != shownText(r.user_label))
        nameControls();
    set(m_label, shownText(r.user_label));
    set(m_time, BackupDisplay::historyTime(r.created_time));
    set(m_size, BackupDisplay::formatBackupSize(r.size));
    set(m_folders, pathLinesText(r.allowed_folders));
    set(m_files, pathLinesText(r.allowed_files));
    set(m_prompt, BackupDisplay::promptPreview(r.user_prompt));
    // m_collected is null only on a card built while processing; the processing check above has
    // already returned false if that state changed.
    if (m_collected && m_collected->property("collected").toBool() != r.collected)
        BackupUi::setCollected(m_collected, r.collected);
    // True tells the page the card was kept; its height may still differ, so the page remeasures
    // it.
    return true;
}
