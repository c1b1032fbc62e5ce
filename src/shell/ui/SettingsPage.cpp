#include "shell/ui/SettingsPage.h"

#include "common/AppConfig.h"
#include "shell/Translate.h"
#include "shell/TutorialsLink.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LabelledComboBox.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const char *const kFontSizeNames[] = {"Small", "Medium", "Large"};
} // namespace

const QList<double> &SettingsPage::fontSizeOptions()
{
    static const QList<double> s_options = {0.8, 1.0, 1.2};
    return s_options;
}

double SettingsPage::nearestScaleOption(double scale)
{
    double best = fontSizeOptions().constFirst();
    for (double option : fontSizeOptions()) {
        if (!(qAbs(scale - best) < qAbs(scale - option)))
            best = option;
    }
    return best;
}

SettingsPage::SettingsPage(SettingsPageServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_languageChoice(UserPreferences::language),
      m_themeChoice(UserPreferences::gradientTheme), m_scaleChoice(nearestScaleOption(UserPreferences::scaleFactor))
{
    setObjectName(QStringLiteral("SettingsPage"));
    UiKit::TextOptions bold;
    bold.font = Theme::current().titleMedium;
    m_title = UiKit::themedText(QString(), bold);
    QWidget *header = UiKit::dialogHeaderBar(UiKit::closeButton(nullptr, QStringLiteral("arrow_back")), m_title);

    auto *rows = new QWidget;
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(UiMetrics::px(16));
    grid->setVerticalSpacing(UiMetrics::px(12));
    grid->setColumnStretch(0, 1);

    const auto addRow = [this, grid, rows](const char *title, QWidget *control) {
        const int row = grid->rowCount();
        QLabel *label = UiKit::themedText(QString(), {}, rows);
        label->setBuddy(control);
        m_rowTitles.append({label, title});
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, Qt::AlignRight | Qt::AlignVCenter); // mirrored in right to left
    };
    const auto addButton = [this, rows, &addRow](const char *title, const char *text, const char *name,
                                                 std::function<void()> action) {
        QPushButton *button = UiKit::outlinedButton(QString(), rows);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, std::move(action));
        m_buttons.append({button, text});
        addRow(title, button);
    };

    m_language = new LabelledComboBox(rows);
    m_language->setObjectName(QStringLiteral("languageChoice"));
    for (const LanguagePage::LanguageOption &option : LanguagePage::languageOptions())
        m_language->addItem(option.nativeName, int(option.code)); // shown as written
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { changeLanguage(LocaleCode(m_language->itemData(index).toInt())); });
    addRow("Language", m_language);

    m_theme = new LabelledComboBox(rows);
    m_theme->setObjectName(QStringLiteral("themeChoice"));
    for (const GradientThemeInfo &info : UserPreferences::gradientThemes())
        m_theme->addItem(QString::fromUtf8(info.displayName), int(info.value)); // not translated
    connect(m_theme, &QComboBox::activated, this,
            [this](int index) { changeGradientTheme(GradientTheme(m_theme->itemData(index).toInt())); });
    addRow("Theme", m_theme);

    m_fontSize = new LabelledComboBox(rows);
    m_fontSize->setObjectName(QStringLiteral("fontSizeChoice"));
    for (double option : fontSizeOptions())
        m_fontSize->addItem(QString(), option);
    connect(m_fontSize, &QComboBox::activated, this,
            [this](int index) { changeScaleFactor(m_fontSize->itemData(index).toDouble()); });
    addRow("Font Size", m_fontSize);

    addButton("All Tutorial", "Open", "openTutorials", [] { openTutorialsPage(); });
    addButton("Setup Shortcut Key", "Setup", "setupShortcuts", [this] {
        if (m_services.openShortcutSetup)
            m_services.openShortcutSetup(this);
    });
    addButton("Shortcut Key Tutorial", "View", "viewShortcutGuide", [this] { viewShortcutGuide(); });
    addButton("Browser Cookies", "Clear All", "clearCookies", [this] { clearAllCookies(); });
    QLabel *version = UiKit::themedText(AppConfig::value(QStringLiteral("appVersion")), {}, rows);
    version->setObjectName(QStringLiteral("versionText"));
    addRow("Version", version);
    grid->setRowStretch(grid->rowCount(), 1);

    // At the smallest window the rows scroll rather than being cut.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus); // its controls are the stops
    scroll->setWidget(rows);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UiKit::dialogFrame(header, scroll));
    retranslate();
    showChoices();
}

void SettingsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SettingsPage::retranslate()
{
    m_title->setText(translate(QStringLiteral("Settings")));
    for (const auto &[button, english] : std::as_const(m_buttons))
        button->setText(translate(QString::fromLatin1(english)));
    for (const auto &[label, english] : std::as_const(m_rowTitles)) {
        label->setText(translate(QString::fromLatin1(english)));
        // Named by its row, not by its value: four buttons read "Open", "Setup", "View", "Clear All".
        if (auto *choice = qobject_cast<QComboBox *>(label->buddy()))
            choice->setAccessibleName(label->text());
        else if (auto *button = qobject_cast<QPushButton *>(label->buddy()))
            button->setAccessibleName(button->text() + QStringLiteral(": ") + label->text());
    }
    for (int i = 0; i < m_fontSize->count(); ++i)
        m_fontSize->setItemText(i, translate(QString::fromLatin1(kFontSizeNames[i])));
}

void SettingsPage::showChoices()
{
    m_language->setCurrentIndex(m_language->findData(int(m_languageChoice)));
    m_theme->setCurrentIndex(m_theme->findData(int(m_themeChoice)));
    m_fontSize->setCurrentIndex(int(fontSizeOptions().indexOf(m_scaleChoice)));
}

void SettingsPage::changeLanguage(LocaleCode code)
{
    if (code == m_languageChoice)
        return;
    m_languageChoice = code;
    showChoices();
    LiveAppearance::setLanguage(code); // this page re-translates with every other view
}

void SettingsPage::changeGradientTheme(GradientTheme theme)
{
    if (theme == m_themeChoice)
        return;
    m_themeChoice = theme;
    showChoices();
    LiveAppearance::setGradientTheme(theme);
}

void SettingsPage::changeScaleFactor(double value)
{
    if (value == m_scaleChoice)
        return;
    m_scaleChoice = value;
    showChoices();
    LiveAppearance::setScaleFactor(value);
}

void SettingsPage::viewShortcutGuide()
{
    if (m_services.shortcutSettingsLoaded && m_services.shortcutSettingsLoaded() && m_services.openShortcutGuide)
        m_services.openShortcutGuide(this);
}

void SettingsPage::clearAllCookies()
{
    if (!m_services.clearAllCookies)
        return;
    QPointer<SettingsPage> self(this);
    m_services.clearAllCookies([self](SettingsPageServices::CookieOutcome outcome) {
        if (!self || !self->isVisible())
            return; // the page has gone: nothing to tell
        switch (outcome.kind) {
        case SettingsPageServices::CookieOutcome::cleared:
            showSuccessSnackBar(translate(QStringLiteral("Cookies Cleared Successfully")));
            break;
        case SettingsPageServices::CookieOutcome::requested:
            // Said as what was done: no success is claimed that nothing confirmed.
            showSnackBar(translate(QStringLiteral("Clearing cookies…")));
            break;
        case SettingsPageServices::CookieOutcome::failed:
            showErrorSnackBar(translate(QStringLiteral("Failed to clear all cookies.")));
            break;
        case SettingsPageServices::CookieOutcome::raised:
            showErrorSnackBar(translateWith(QStringLiteral("Failed to clear all cookies. %v"),
                                            {{QStringLiteral("%v"), outcome.error}}));
            break;
        }
    });
}
