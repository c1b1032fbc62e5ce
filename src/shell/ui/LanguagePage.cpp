#include "shell/ui/LanguagePage.h"

#include "shell/StartupServices.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/SvgPicture.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Covers the page while Continue runs; taps stop here.
class BusyOverlay : public QWidget
{
public:
    explicit BusyOverlay(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new Spinner(this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 128)); }
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
};
} // namespace

const QList<LanguagePage::LanguageOption> &LanguagePage::languageOptions()
{
    static const QList<LanguageOption> s_options = {
        {LocaleCode::en, "English", QStringLiteral("English")},
        {LocaleCode::tw, "Traditional Chinese", QStringLiteral("繁體中文")},
        {LocaleCode::cn, "Simplified Chinese", QStringLiteral("简体中文")},
        {LocaleCode::es, "Spanish", QStringLiteral("Español")},
        {LocaleCode::hi, "Hindi", QStringLiteral("हिन्दी")},
        {LocaleCode::ar, "Arabic", QStringLiteral("العربية")},
    };
    return s_options;
}

LanguagePage::LanguagePage(Pages &pages, StartupServices &startup, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_startup(startup)
{
    setObjectName(QStringLiteral("LanguagePage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new SvgPicture(QStringLiteral("login_background.svg"), SvgPicture::Scale::cover, this), 60);

    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    m_column = column;
    column->addStretch(1);
    m_logo = new SvgPicture(QStringLiteral("tavrelune_new_icon.svg"), SvgPicture::Scale::fit, panel);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_tileBox = new QWidget(panel);
    auto *tiles = new QVBoxLayout(m_tileBox);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(UiMetrics::px(4));
    for (const LanguageOption &option : languageOptions()) {
        auto *tile = new LanguageTile(option.nativeName, m_tileBox);
        connect(tile, &QAbstractButton::clicked, this, [this, code = option.code] { select(code); });
        tiles->addWidget(tile);
        m_tiles.append(tile);
    }
    column->addWidget(m_tileBox, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_continue = UiKit::filledButton(QString(), panel);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setStyleSheet(QStringLiteral("padding-top: %1px; padding-bottom: %1px;").arg(UiMetrics::px(16)));
    m_continue->hide(); // shown once a language is chosen
    connect(m_continue, &QPushButton::clicked, this, &LanguagePage::chooseLanguageAndContinue);
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    column->addStretch(1);
    row->addWidget(panel, 40);

    m_overlay = new BusyOverlay(this);
    m_overlay->hide();
    retranslate();
}

void LanguagePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().surfaceContainerHigh);
}

void LanguagePage::resizeEvent(QResizeEvent *)
{
    applyWidths();
    m_overlay->setGeometry(rect());
}

void LanguagePage::applyWidths()
{
    // In a narrow window the tiles and Continue keep the width their texts need, as far as the
    // column has room; narrower still, they cut their texts at the end.
    int needed = m_continue->isHidden() ? 0 : m_continue->sizeHint().width();
    for (LanguageTile *tile : m_tiles)
        needed = qMax(needed, tile->sizeHint().width());
    const QMargins margins = m_column->contentsMargins();
    const int room = width() - width() * 60 / 100 - margins.left() - margins.right();
    const int panelWidth = qMin(qMax(int(width() * 40 / 100 * 0.6), needed), room);
    const int logo = panelWidth * 2 / 3;
    m_logo->setFixedSize(logo, logo);
    m_tileBox->setFixedWidth(panelWidth);
    for (LanguageTile *tile : m_tiles)
        tile->setFixedWidth(panelWidth);
    m_continue->setFixedWidth(panelWidth);
}

void LanguagePage::select(LocaleCode code)
{
    if (m_busy)
        return;
    // The whole page speaks the chosen language at once; nothing is stored before Continue.
    m_selected = code;
    UserPreferences::language = code;
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setSelected(languageOptions()[i].code == code);
    m_continue->show();
    LiveAppearance::broadcastLanguageChange(); // texts and direction, this page's included
}

void LanguagePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LanguagePage::retranslate()
{
    m_continue->setText(translate(QStringLiteral("Continue")));
    m_continue->setIcon(UiKit::themedIconSet(QStringLiteral("arrow_forward"), {}, Theme::current().onPrimary));
    applyWidths();
}

void LanguagePage::setBusy(bool busy)
{
    m_busy = busy;
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(busy);
    m_overlay->raise();
}

void LanguagePage::chooseLanguageAndContinue()
{
    if (!m_selected || m_busy)
        return;
    setBusy(true);
    UserPreferences::language = *m_selected;
    UserPreferences::isLanguageSelected = true;
    QString error;
    if (!UserPreferences::save(&error)) {
        setBusy(false);
        showErrorSnackBar(
            translateWith(QStringLiteral("Settings cannot be saved: %e"), {{QStringLiteral("%e"), error}}));
        return;
    }
    m_startup.checkVersion(this, [this](bool needsUpdate) {
        replacePage(this, needsUpdate ? m_pages.createUpdateRequiredPage() : m_pages.createSignInPage());
    });
}
