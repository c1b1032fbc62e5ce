#include "send/ui/ShortcutSetupPage.h"

#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupUiKit.h"
#include "common/LogCategories.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/TutorialPicture.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/LabelledComboBox.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kPictureWidth = 360;
constexpr double kNotApplicableOpacity = 0.4;

QLabel *boldText(const QString &text, std::optional<QColor> color = {})
{
    UiKit::TextOptions style;
    style.font = Theme::current().bodyLarge;
    style.font->setBold(true);
    style.color = color;
    return UiKit::themedText(text, style);
}

// An error icon and a message in the theme's error colour, with room for a button after it.
QWidget *errorLine(QLabel **message, QHBoxLayout **row)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiMetrics::px(6));
    const QColor error = Theme::current().error;
    layout->addWidget(UiKit::themedIcon(QStringLiteral("error_outline"), {}, error), 0, Qt::AlignTop);
    UiKit::TextOptions style;
    style.color = error;
    *message = UiKit::themedText(QString(), style);
    layout->addWidget(*message, 1);
    if (row)
        *row = layout;
    return line;
}

// A choice list with "Select" (none) first; it shows the hint when the key is not one of its own.
QComboBox *keyList(const QStringList &keys, const QString &hint, int maxWidth)
{
    auto *list = new LabelledComboBox; // named by its row, not by the key it shows
    list->addItem(translate(QStringLiteral("Select")));
    list->addItems(keys); // key names stand as they are in every language
    list->setPlaceholderText(hint);
    list->setMaximumWidth(UiMetrics::px(maxWidth));
    return list;
}

void showKey(QComboBox *list, const std::optional<QString> &key)
{
    const QSignalBlocker block(list);
    const int index = key ? list->findText(*key, Qt::MatchFixedString | Qt::MatchCaseSensitive) : -1;
    list->setCurrentIndex(index > 0 ? index : -1);
    const bool chosen = index > 0;
    list->setStyleSheet(
        chosen ? QStringLiteral("QComboBox { color: %1; font-weight: bold; }").arg(Theme::css(Theme::current().primary))
               : QString());
}
} // namespace

// One picker's card: picture, label, error and conflict lines, the editor and the check mark.
class ShortcutRowCard : public QWidget
{
public:
    ShortcutRowCard(ShortcutSetupPage *page, ShortcutSetupForm::PickerField field) : m_page(page), m_field(field)
    {
        auto *inner = new QWidget;
        m_column = new QVBoxLayout(inner);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(UiMetrics::px(8));

        auto *titleRow = new QHBoxLayout;
        m_label = boldText(QString());
        m_label->setObjectName(QStringLiteral("rowLabel"));
        titleRow->addWidget(m_label, 1);
        m_check = UiKit::themedIcon(QStringLiteral("check_circle"), Theme::current().iconSize * 1.2,
                                    Theme::current().success);
        m_check->setObjectName(QStringLiteral("checkMark"));
        titleRow->addWidget(m_check, 0, Qt::AlignTop);
        m_column->addLayout(titleRow);

        m_invalid = errorLine(&m_invalidText, nullptr);
        m_invalid->setObjectName(QStringLiteral("invalidLine"));
        m_invalidText->setText(translate(QStringLiteral(
            "Invalid shortcut: Please select (at least one modifier key + one symbol key) OR (one function key)")));
        m_column->addWidget(m_invalid);

        QHBoxLayout *conflictRow = nullptr;
        m_conflict = errorLine(&m_conflictText, &conflictRow);
        m_conflict->setObjectName(QStringLiteral("conflictLine"));
        m_conflictText->setObjectName(QStringLiteral("conflictText"));
        auto *goTo = new QPushButton(translate(QStringLiteral("Go to")));
        goTo->setObjectName(QStringLiteral("goToButton"));
        connect(goTo, &QPushButton::clicked, this, [this] {
            if (ShortcutSetupForm::PickerField other = m_page->form().conflictPicker(m_field))
                m_page->scrollToPicker(other);
        });
        conflictRow->addWidget(goTo, 0, Qt::AlignTop);
        m_column->addWidget(m_conflict);

        m_column->addWidget(buildEditor());

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(UiKit::appCard(inner));
    }

    void setRow(const ShortcutSetupForm::Row &row)
    {
        m_label->setText(translate(row.label));
        // Every row has the same controls: each is named with its row, which its value never tells.
        const QString rowName = translate(row.name);
        const auto withRow = [&rowName](const QString &control) -> QString { return control + QStringLiteral(": ") + rowName; };
        m_notApplicable->setAccessibleName(withRow(m_notApplicable->text()));
        for (QToolButton *modifier : m_modifiers)
            modifier->setAccessibleName(withRow(modifier->text()));
        m_symbol->setAccessibleName(withRow(m_symbol->placeholderText()));
        m_function->setAccessibleName(withRow(m_function->placeholderText()));
        if (m_picture && m_picture->objectName() == row.picture)
            return;
        delete m_picture;
        m_picture = new TutorialPicture(row.picture, UiMetrics::px(kPictureWidth));
        m_column->insertWidget(0, m_picture, 0, Qt::AlignHCenter);
    }

    void refresh(const ShortcutSetupForm &form)
    {
        const ShortcutPicker &picker = form.picker(m_field);
        const bool valid = picker.isValidShortcut();
        const QString conflict = form.conflictMessage(m_field);
        m_invalid->setVisible(picker.showError && !valid);
        m_conflict->setVisible(!conflict.isEmpty());
        m_conflictText->setText(conflict);
        m_check->setVisible(valid && conflict.isEmpty());

        {
            const QSignalBlocker block(m_notApplicable);
            m_notApplicable->setChecked(picker.notApplicable);
        }
        m_opacity->setOpacity(picker.notApplicable ? kNotApplicableOpacity : 1.0);
        m_editor->setEnabled(!picker.notApplicable);
        const bool modifiers[] = {picker.ctrl, picker.alt, picker.shift};
        for (int i = 0; i < 3; ++i) {
            const QSignalBlocker block(m_modifiers[i]);
            m_modifiers[i]->setChecked(modifiers[i]);
        }
        showKey(m_symbol, picker.symbolKey);
        showKey(m_function, picker.functionKey);
        const QString text = picker.shortcutText();
        m_usage->setVisible(valid && !text.isEmpty() && !picker.notApplicable);
        m_usage->setText(translateWith(QStringLiteral("Usage: %s"), {{QStringLiteral("%s"), text}}));
    }

private:
    ShortcutPicker &picker() { return m_page->form().picker(m_field); }
    void edited() { m_page->rebuild(); }

    QWidget *buildEditor()
    {
        auto *editor = new QWidget;
        auto *column = new QVBoxLayout(editor);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(UiMetrics::px(6));

        m_notApplicable = new QCheckBox(translate(QStringLiteral("Not applicable")));
        m_notApplicable->setObjectName(QStringLiteral("notApplicable"));
        connect(m_notApplicable, &QCheckBox::toggled, this, [this](bool on) {
            picker().setNotApplicable(on);
            edited();
        });
        column->addWidget(m_notApplicable);

        m_editor = new QWidget;
        m_editor->setObjectName(QStringLiteral("keyEditor"));
        m_opacity = new QGraphicsOpacityEffect(m_editor);
        m_opacity->setOpacity(1.0);
        m_editor->setGraphicsEffect(m_opacity);
        auto *keys = new QVBoxLayout(m_editor);
        keys->setContentsMargins(0, 0, 0, 0);
        keys->setSpacing(UiMetrics::px(6));

        // The modifiers and the key list scroll sideways on a narrow window.
        auto *line = new QWidget;
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(UiMetrics::px(6));
        const ShortcutPicker::Modifier kinds[] = {ShortcutPicker::Modifier::ctrl, ShortcutPicker::Modifier::alt,
                                                  ShortcutPicker::Modifier::shift};
        const char *names[] = {"Ctrl", "Alt", "Shift"};
        const QString toggleSheet = QStringLiteral("QToolButton:checked { color: %1; font-weight: bold; }")
                                        .arg(Theme::css(Theme::current().primary));
        for (int i = 0; i < 3; ++i) {
            auto *toggle = new KitToolButton;
            toggle->setText(QString::fromLatin1(names[i]));
            toggle->setObjectName(QString::fromLatin1(names[i]).toLower() + QStringLiteral("Toggle"));
            toggle->setCheckable(true);
            toggle->setStyleSheet(toggleSheet);
            toggle->setFocusPolicy(Qt::StrongFocus);
            connect(toggle, &QToolButton::clicked, this, [this, kind = kinds[i]](bool on) {
                picker().setModifier(kind, on);
                edited();
            });
            m_modifiers[i] = toggle;
            lineLayout->addWidget(toggle);
        }
        m_symbol = keyList(ShortcutPicker::symbolKeys(), translate(QStringLiteral("Symbol/Key")), 200);
        m_symbol->setObjectName(QStringLiteral("symbolKeyList"));
        connect(m_symbol, &QComboBox::activated, this, [this](int index) {
            picker().chooseSymbolKey(index > 0 ? std::optional<QString>(m_symbol->itemText(index)) : std::nullopt);
            edited();
        });
        lineLayout->addWidget(m_symbol);
        lineLayout->addStretch(1);
        auto *lineScroll = new QScrollArea;
        lineScroll->setFocusPolicy(Qt::NoFocus); // its controls are the stops; focus on one scrolls to it
        lineScroll->setWidget(line);
        // The line sits on the card's own colour.
        line->setAutoFillBackground(false);
        lineScroll->viewport()->setAutoFillBackground(false);
        lineScroll->setWidgetResizable(true);
        lineScroll->setFrameShape(QFrame::NoFrame);
        lineScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lineScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        lineScroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        lineScroll->setMinimumHeight(line->sizeHint().height() +
                                     lineScroll->horizontalScrollBar()->sizeHint().height());
        keys->addWidget(lineScroll);

        keys->addWidget(UiKit::themedText(translate(QStringLiteral("or"))));
        m_function = keyList(ShortcutPicker::functionKeys(), translate(QStringLiteral("Function Key (F1-F12)")), 250);
        m_function->setObjectName(QStringLiteral("functionKeyList"));
        connect(m_function, &QComboBox::activated, this, [this](int index) {
            picker().chooseFunctionKey(index > 0 ? std::optional<QString>(m_function->itemText(index)) : std::nullopt);
            edited();
        });
        keys->addWidget(m_function, 0, Qt::AlignLeading);

        UiKit::TextOptions usageStyle;
        usageStyle.alignment = Qt::AlignCenter;
        m_usage = UiKit::themedText(QString(), usageStyle);
        m_usage->setObjectName(QStringLiteral("usageText"));
        keys->addWidget(m_usage);
        column->addWidget(m_editor);
        return editor;
    }

    ShortcutSetupPage *m_page;
    ShortcutSetupForm::PickerField m_field;
    QVBoxLayout *m_column = nullptr;
    TutorialPicture *m_picture = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_check = nullptr;
    QWidget *m_invalid = nullptr;
    QLabel *m_invalidText = nullptr;
    QWidget *m_conflict = nullptr;
    QLabel *m_conflictText = nullptr;
    QCheckBox *m_notApplicable = nullptr;
    QWidget *m_editor = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QToolButton *m_modifiers[3] = {};
    QComboBox *m_symbol = nullptr;
    QComboBox *m_function = nullptr;
    QLabel *m_usage = nullptr;
};

ShortcutSetupPage::ShortcutSetupPage(Pages &pages, ChannelEndpoint &runnerChannel, bool openedFromSettings,
                                     QWidget *parent)
    : QWidget(parent), m_pages(pages), m_runnerChannel(runnerChannel), m_openedFromSettings(openedFromSettings)
{
    setObjectName(QStringLiteral("shortcutSetupPage"));
    // The kit turns the arrow in a right-to-left window.
    QToolButton *back = UiKit::closeButton(nullptr, QStringLiteral("arrow_back"));
    back->setObjectName(QStringLiteral("backButton"));
    UiKit::TextOptions titleStyle;
    titleStyle.font = Theme::current().titleLarge;
    titleStyle.font->setBold(true);
    titleStyle.wrap = false;
    QPushButton *defaults = UiKit::outlinedButton(translate(QStringLiteral("Default")));
    defaults->setObjectName(QStringLiteral("defaultButton"));
    connect(defaults, &QPushButton::clicked, this, [this] { resetShortcutsToDefault(true); });
    QPushButton *save = UiKit::filledButton(translate(QStringLiteral("Save")));
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, &ShortcutSetupPage::saveShortcutSetup);
    QWidget *header = UiKit::dialogHeaderBar(
        back, UiKit::themedText(translate(QStringLiteral("Setup Shortcut Keys")), titleStyle), {defaults, save});

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("shortcutRows"));
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 0, 0, UiMetrics::px(80)); // the gap at the end
    m_rows->setSpacing(UiMetrics::px(16));
    m_rows->setSizeConstraint(QLayout::SetMinimumSize); // the scroll area follows the rows as they change
    m_scroll = BackupUi::bodyScroll();
    m_scroll->setObjectName(QStringLiteral("shortcutScroll"));
    m_scroll->setWidget(m_body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UiKit::dialogFrame(header, m_scroll));

    QTimer::singleShot(0, this, &ShortcutSetupPage::initShortcutSetup);
}

void ShortcutSetupPage::initShortcutSetup()
{
    ShortcutKeySettingsStore::loadShortcutSettings();
    m_form.start(ShortcutKeySettingsStore::currentShortcutSettings());
    for (PickerField field : ShortcutSetupForm::allFields()) {
        auto *card = new ShortcutRowCard(this, field);
        card->setObjectName(QStringLiteral("row%1").arg(m_cards.size()));
        card->hide();
        m_cards.append(card);
    }
    m_loading = false;
    rebuild();
}

ShortcutRowCard *ShortcutSetupPage::card(PickerField field) const
{
    const qsizetype index = ShortcutSetupForm::allFields().indexOf(field);
    return index >= 0 && index < m_cards.size() ? m_cards.at(index) : nullptr;
}

QWidget *ShortcutSetupPage::rowCard(PickerField field) const
{
    return card(field);
}

QList<ShortcutSetupPage::PickerField> ShortcutSetupPage::shownRows() const
{
    return m_shown;
}

void ShortcutSetupPage::rebuild()
{
    if (m_loading)
        return;
    const QList<ShortcutSetupForm::Row> rows = m_form.rows();
    QList<PickerField> shown;
    for (const ShortcutSetupForm::Row &row : rows)
        shown.append(row.picker);
    if (shown != m_shown) {
        // Cards move rather than being made again, so keyboard focus stays where it was.
        for (ShortcutRowCard *c : std::as_const(m_cards))
            m_rows->removeWidget(c);
        for (const ShortcutSetupForm::Row &row : rows)
            m_rows->addWidget(card(row.picker));
        for (PickerField field : ShortcutSetupForm::allFields())
            card(field)->setVisible(shown.contains(field));
        m_shown = shown;
        // Tab follows the rows as they now stand, not the order the cards were made in.
        QWidget *previous = nullptr;
        for (const ShortcutSetupForm::Row &row : rows) {
            for (QWidget *control : card(row.picker)->findChildren<QWidget *>()) {
                if (!(control->focusPolicy() & Qt::TabFocus))
                    continue;
                if (previous)
                    QWidget::setTabOrder(previous, control);
                previous = control;
            }
        }
    }
    for (const ShortcutSetupForm::Row &row : rows) {
        ShortcutRowCard *c = card(row.picker);
        c->setRow(row);
        c->refresh(m_form);
    }
}

int ShortcutSetupPage::scrollTargetFor(QWidget *row) const
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int top = row->mapTo(m_body, QPoint(0, 0)).y();
    const int bottom = top + row->height();
    const int viewport = m_scroll->viewport()->height();
    int target = bar->value();
    if (top < target || row->height() > viewport)
        target = top;
    else if (bottom > target + viewport)
        target = bottom - viewport;
    return qBound(bar->minimum(), target, bar->maximum());
}

void ShortcutSetupPage::scrollToPicker(PickerField field)
{
    ShortcutRowCard *row = card(field);
    if (!row || !m_shown.contains(field))
        return;
    // Rows changed by the edit that led here are laid out first, or the row's place is stale.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(kScrollMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(scrollTargetFor(row));
    // Wrapped texts may still settle their heights meanwhile: the row ends in view all the same.
    QPointer<QWidget> target(row);
    connect(animation, &QPropertyAnimation::finished, this, [this, target] {
        if (target && target->isVisible())
            m_scroll->verticalScrollBar()->setValue(scrollTargetFor(target));
    });
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShortcutSetupPage::resetShortcutsToDefault(bool confirm, bool rebuildPage)
{
    if (!confirm) {
        m_form.resetToDefault();
        if (rebuildPage)
            rebuild();
        return;
    }
    auto *dialog = new BackupDialog(this, translate(QStringLiteral("Reset to Default?")));
    dialog->setObjectName(QStringLiteral("resetDialog"));
    QLabel *question = UiKit::themedText(
        translate(QStringLiteral("Are you sure you want to reset all shortcuts to the following default settings?")));
    question->setMaximumWidth(UiMetrics::px(400));
    dialog->content()->addWidget(question);
    auto *lines = new QWidget;
    auto *grid = new QVBoxLayout(lines);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const auto &[name, value] : ShortcutSetupForm::defaultLines()) {
        auto *line = new QHBoxLayout;
        line->addWidget(UiKit::themedText(translate(name)), 1);
        line->addWidget(
            boldText(value.isEmpty() ? translate(QStringLiteral("None")) : value, Theme::current().primary));
        grid->addLayout(line);
    }
    auto *scroll = new QScrollArea;
    scroll->setWidget(lines);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(UiMetrics::px(400));
    scroll->setMinimumHeight(qMin(lines->sizeHint().height() + 2, UiMetrics::px(260)));
    dialog->content()->addWidget(scroll);
    QPushButton *cancel = dialog->addCloseButton(translate(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPointer<ShortcutSetupPage> page(this);
    QPushButton *confirmButton = dialog->addButton(translate(QStringLiteral("Confirm")),
                                                   BackupDialog::ButtonKind::emphasised, [dialog, page, rebuildPage] {
                                                       dialog->close();
                                                       if (page)
                                                           page->resetShortcutsToDefault(false, rebuildPage);
                                                   });
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    // Losing the edits is the risky answer: Enter keeps them.
    confirmButton->setDefault(false);
    cancel->setDefault(true);
    dialog->open();
}

void ShortcutSetupPage::saveShortcutSetup()
{
    if (m_loading)
        return;
    const ShortcutSetupForm::SaveCheck check = m_form.checkForSave();
    if (check.outcome != ShortcutSetupForm::SaveCheck::Outcome::saved) {
        if (check.outcome == ShortcutSetupForm::SaveCheck::Outcome::conflict)
            showErrorSnackBar(translate(QStringLiteral("Please resolve all shortcut conflicts before saving.")));
        rebuild();
        QTimer::singleShot(kScrollDelayMs, this, [this, field = check.picker] { scrollToPicker(field); });
        return;
    }
    rebuild();

    QString error;
    if (!ShortcutKeySettingsStore::updateShortcutSettings(check.settings, &error))
        qCWarning(lcSend).noquote() << error; // the keys are current for this run all the same
    // The runner lets go of the old keys and takes the new ones now.
    ShortcutKeySettingsStore::sendShortcutsToWindows(m_runnerChannel);

    if (!check.changed) {
        if (m_openedFromSettings) {
            if (Navigator *navigator = navigatorOf(this))
                navigator->remove(this);
        } else {
            openNextPage();
        }
        return;
    }
    auto *notice = new BackupDialog(this, QString());
    notice->setObjectName(QStringLiteral("restartNotice"));
    notice->setDismissible(false);
    QLabel *text = UiKit::themedText(
        translate(QStringLiteral("Please restart Tavrelune to activate the new settings. If the hotkey does not work, "
                                 "you may need to set a hotkey that does not conflict with other software.")));
    text->setMaximumWidth(UiMetrics::px(480));
    notice->content()->addWidget(text);
    QPointer<ShortcutSetupPage> page(this);
    QPushButton *ok =
        notice->addButton(translate(QStringLiteral("OK")), BackupDialog::ButtonKind::plain, [notice, page] {
            notice->close();
            if (page && !page->m_openedFromSettings)
                page->openNextPage();
        });
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    notice->open();
}

void ShortcutSetupPage::openNextPage()
{
    m_pages.openShortcutTutorialGuide(this, false);
}
