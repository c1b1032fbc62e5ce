#include "backup/ui/DeleteBackupHistoryDialog.h"

#include "backup/BackupStore.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/AccessibleItems.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
constexpr int kPageHeight = 295;

// Grey, or blue while focused, for an accepted text; red for any other.
QString confirmFieldSheet(bool accepted)
{
    if (!accepted)
        return QStringLiteral("QLineEdit, QLineEdit:focus { border: 1px solid #F44336; }");
    return QStringLiteral("QLineEdit { border: 1px solid #9E9E9E; } QLineEdit:focus { border: 1px solid #2196F3; }");
}

QLabel *note(const QString &text)
{
    UiKit::TextOptions style;
    style.font = Theme::current().bodySmall;
    return UiKit::themedText(text, style);
}
} // namespace

DeleteBackupHistoryDialog::DeleteBackupHistoryDialog(QWidget *parent, BackupStore &store, int initialTabIndex,
                                                     std::function<void(int)> onTabChanged)
    : BackupDialog(parent, translate(QStringLiteral("Delete Backup History"))), m_form(store),
      m_onTabChanged(std::move(onTabChanged))
{
    setObjectName(QStringLiteral("deleteBackupHistoryDialog"));
    // The tab names stand as they are in every language.
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("Delete All"));
    m_tabs->addTab(QStringLiteral("Keep Latest"));
    m_tabs->setExpanding(true);
    content()->addWidget(m_tabs);
    // Qt's tab bar does not say which of its tabs is the current one.
    AccessibleItems tabs;
    tabs.role = QAccessible::PageTabList;
    tabs.itemRole = QAccessible::PageTab;
    tabs.count = [this] { return m_tabs->count(); };
    tabs.name = [this](int i) { return m_tabs->tabText(i); };
    tabs.rect = [this](int i) { return m_tabs->tabRect(i); };
    tabs.state = [this](int i) {
        QAccessible::State s;
        s.selectable = true;
        s.selected = i == m_tabs->currentIndex();
        return s;
    };
    tabs.current = [this] { return m_tabs->currentIndex(); };
    setAccessibleItems(m_tabs, std::move(tabs));
    connect(m_tabs, &QTabBar::currentChanged, m_tabs, [this](int index) { tellItemFocus(m_tabs, index); });

    m_pages = new QStackedWidget(this);
    const QSize window = parent ? parent->window()->size() : QSize(800, 600);
    m_pages->setFixedSize(int(0.9 * qMin(window.width(), window.height())), kPageHeight);
    m_pages->addWidget(buildPage(DeleteBackupHistoryForm::DeleteAllTab));
    m_pages->addWidget(buildPage(DeleteBackupHistoryForm::KeepLatestTab));
    content()->addWidget(m_pages);

    addCloseButton(translate(QStringLiteral("Cancel")));
    m_delete =
        addButton(translate(QStringLiteral("Delete")), ButtonKind::emphasised, [this] { runDeleteBackupHistory(); });

    if (initialTabIndex != 0) {
        m_tabs->setCurrentIndex(initialTabIndex);
        m_form.setTab(initialTabIndex);
    }
    m_pages->setCurrentIndex(m_tabs->currentIndex());
    connect(m_tabs, &QTabBar::currentChanged, this, &DeleteBackupHistoryDialog::changeTab);
    refresh();
}

QRadioButton *DeleteBackupHistoryDialog::scopeOption(int tab, bool nonCollected) const
{
    return nonCollected ? m_scope[tab].nonCollected : m_scope[tab].collected;
}

QLineEdit *DeleteBackupHistoryDialog::confirmLine(int tab, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("confirmField"));
    connect(field, &QLineEdit::textEdited, this, [this, tab](const QString &text) {
        if (tab == DeleteBackupHistoryForm::DeleteAllTab)
            m_form.setDeleteAllConfirmText(text);
        else
            m_form.setKeepLatestConfirmText(text);
        refresh();
    });
    m_confirm[tab] = field;
    return field;
}

QWidget *DeleteBackupHistoryDialog::buildPage(int tab)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, UiMetrics::px(8), 0, 0);
    column->setSpacing(UiMetrics::px(4));
    ScopeOptions &scope = m_scope[tab];
    auto *group = new QButtonGroup(page);
    scope.collected = new KitRadioButton(translate(QStringLiteral("Collected")), page);
    scope.collectedNote = note(translate(QStringLiteral("The number of non-collected items will not be affected.")));
    scope.nonCollected = new KitRadioButton(translate(QStringLiteral("Non-collected")), page);
    scope.nonCollectedNote = note(translate(QStringLiteral("The number of collected items will not be affected.")));
    group->addButton(scope.collected);
    group->addButton(scope.nonCollected);
    column->addWidget(scope.collected);
    column->addWidget(scope.collectedNote);
    column->addWidget(scope.nonCollected);
    column->addWidget(scope.nonCollectedNote);
    connect(scope.collected, &QRadioButton::clicked, this, [this] { changeScope(false); });
    connect(scope.nonCollected, &QRadioButton::clicked, this, [this] { changeScope(true); });

    // The label has no entry in the text table, so it reads the same in every language.
    const QString confirmLabel = translate(QStringLiteral("Type \"ok\" to confirm"));
    scope.fields = new QWidget(page);
    if (tab == DeleteBackupHistoryForm::DeleteAllTab) {
        auto *fields = new QVBoxLayout(scope.fields);
        fields->setContentsMargins(0, UiMetrics::px(8), 0, 0);
        QLabel *label = BackupUi::fieldLabel(confirmLabel);
        fields->addWidget(label);
        fields->addWidget(confirmLine(tab, scope.fields));
        label->setBuddy(m_confirm[tab]);
        m_confirm[tab]->setAccessibleName(confirmLabel);
    } else {
        auto *row = new QHBoxLayout(scope.fields);
        row->setContentsMargins(0, UiMetrics::px(8), 0, 0);
        row->setSpacing(8);
        auto *left = new QVBoxLayout;
        QLabel *numberLabel = BackupUi::fieldLabel(translate(QStringLiteral("Number to keep")));
        left->addWidget(numberLabel);
        m_number = new QLineEdit(scope.fields);
        numberLabel->setBuddy(m_number);
        m_number->setAccessibleName(numberLabel->text());
        m_number->setObjectName(QStringLiteral("numberField"));
        m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_number));
        m_number->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(m_number, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_form.setNumberText(text);
            refresh();
        });
        left->addWidget(m_number);
        m_numberHint = note(QString());
        left->addWidget(m_numberHint);
        auto *right = new QVBoxLayout;
        QLabel *label = BackupUi::fieldLabel(confirmLabel);
        right->addWidget(label);
        right->addWidget(confirmLine(tab, scope.fields));
        label->setBuddy(m_confirm[tab]);
        m_confirm[tab]->setAccessibleName(confirmLabel);
        right->addWidget(note(QString())); // lines the two fields up
        row->addLayout(left, 1);
        row->addLayout(right, 1);
    }
    column->addWidget(scope.fields);
    column->addStretch(1);
    return page;
}

void DeleteBackupHistoryDialog::changeTab(int index)
{
    m_form.setTab(index);
    for (QLineEdit *field : {m_confirm[0], m_confirm[1], m_number})
        field->clear();
    m_pages->setCurrentIndex(index);
    refresh();
    if (m_onTabChanged)
        m_onTabChanged(index);
}

void DeleteBackupHistoryDialog::changeScope(bool nonCollected)
{
    m_form.setScope(nonCollected);
    if (m_form.tabIndex() == DeleteBackupHistoryForm::DeleteAllTab) {
        m_confirm[0]->clear();
    } else {
        m_number->clear();
        m_confirm[1]->clear();
    }
    refresh();
}

void DeleteBackupHistoryDialog::refresh()
{
    const bool any = m_form.hasBackups();
    const bool nonCollected = m_form.isNonCollectedScope();
    for (ScopeOptions &scope : m_scope) {
        scope.collected->setEnabled(m_form.collectedCount() >= 1);
        scope.nonCollected->setEnabled(m_form.nonCollectedCount() >= 1);
        scope.collected->setChecked(!nonCollected);
        scope.nonCollected->setChecked(nonCollected);
        scope.collectedNote->setVisible(!nonCollected);
        scope.nonCollectedNote->setVisible(nonCollected);
        scope.fields->setVisible(any);
    }
    for (QLineEdit *field : m_confirm) {
        const bool accepted = DeleteBackupHistoryForm::isConfirmTextAccepted(field->text());
        field->setProperty("accepted", accepted);
        field->setStyleSheet(confirmFieldSheet(accepted));
    }
    // The number check's messages and the count are shown untranslated.
    m_numberHint->setText(m_form.numberHint());
    QPalette hint = m_numberHint->palette();
    hint.setColor(QPalette::WindowText, m_form.numberError() ? Theme::current().error : Theme::current().textColor);
    m_numberHint->setPalette(hint);
    m_delete->setEnabled(m_form.canDelete());
}

void DeleteBackupHistoryDialog::runDeleteBackupHistory()
{
    if (!m_form.canDelete())
        return;
    const DeleteBackupHistoryForm::Result result = m_form.runDeleteBackupHistory();
    close();
    if (result.isError)
        showRedSnackBar(result.message);
    else
        showSnackBar(result.message);
}
