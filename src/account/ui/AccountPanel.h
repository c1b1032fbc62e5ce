#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class Pages;
class QDialog;

// The account side of the account page: sign-out and settings, the user's name and e-mail, and
// Continue into the home layout.
class AccountPanel : public QWidget
{
    Q_OBJECT
public:
    AccountPanel(Pages &pages, std::optional<QString> username, std::optional<QString> email, bool openedFromHome,
                 QWidget *parent = nullptr);

    void signOut();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *accountInfoRow(const QString &icon, const QString &label, const std::optional<QString> &value,
                            const QString &valueName);

    Pages &m_pages;
    bool m_openedFromHome;
    QWidget *m_icon = nullptr;
    QWidget *m_info = nullptr;
    QPointer<QDialog> m_progress;
};
