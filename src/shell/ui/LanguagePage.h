#pragma once

#include "shell/UserPreferences.h"

#include <QList>
#include <QWidget>
#include <optional>

class LanguageTile;
class Pages;
class StartupServices;
class QPushButton;

// The first page of a first run: the six UI languages as tiles. A tap switches the page to that
// language at once; Continue stores the choice, runs the version check and leads on to the
// update-required or the sign-in page.
class LanguagePage : public QWidget
{
    Q_OBJECT
public:
    struct LanguageOption
    {
        LocaleCode code;
        const char *englishName;
        QString nativeName;
    };
    static const QList<LanguageOption> &languageOptions();

    // `pages` builds the page that follows; `startup` runs the version check.
    LanguagePage(Pages &pages, StartupServices &startup, QWidget *parent = nullptr);

    std::optional<LocaleCode> selectedLanguage() const { return m_selected; }
    bool isBusy() const { return m_busy; }
    void chooseLanguageAndContinue();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    void select(LocaleCode code);
    void retranslate();
    void setBusy(bool busy);
    void applyWidths();

    Pages &m_pages;
    StartupServices &m_startup;
    std::optional<LocaleCode> m_selected;
    bool m_busy = false;
    QList<LanguageTile *> m_tiles;
    QWidget *m_logo = nullptr;
    QLayout *m_column = nullptr;
    QWidget *m_tileBox = nullptr;
    QPushButton *m_continue = nullptr;
    QWidget *m_overlay = nullptr;
};
