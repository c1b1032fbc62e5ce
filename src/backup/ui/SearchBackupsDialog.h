#pragma once

#include "backup/BackupSearch.h"
#include "backup/ui/BackupDialog.h"

#include <QList>

class BackupSearchButton;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// "Search Backups": the text, where to look for it and which backups by their collected mark. The
// choices are the dialog's own until "Search" or "Clear Search" applies them.
class SearchBackupsDialog : public BackupDialog
{
    Q_OBJECT
public:
    explicit SearchBackupsDialog(BackupSearchButton *button);

    QPlainTextEdit *field() const { return m_field; }
    SearchMode selectedMode() const { return m_mode; }
    FavoriteFilterMode selectedFilter() const { return m_filter; }
    // The choice buttons, in the order shown: Both, Label, Prompt, All, Favorites, Non-fav.
    const QList<QPushButton *> &choices() const { return m_choices; }

    void search();
    void clearSearch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *choiceRow(const QList<QPair<QString, QString>> &words, int selected, std::function<void(int)> onSelect);
    void refresh();
    void fitFieldHeight();
    void fitBodyHeight();

    BackupSearchButton *m_button;
    SearchMode m_mode;
    FavoriteFilterMode m_filter;
    QPlainTextEdit *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<QPushButton *> m_choices;
};
