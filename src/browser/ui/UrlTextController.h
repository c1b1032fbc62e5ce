#pragma once

#include <QObject>
#include <QString>

// The address text of one tab or popup, shared by its page (which writes the current URL into it)
// and its navigation bar and address dialog (which show and edit it).
class UrlTextController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged(m_text);
    }

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};
