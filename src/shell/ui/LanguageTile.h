#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

// One language of the language page: its native name on a pill that is highlighted when chosen.
class LanguageTile : public QAbstractButton
{
    Q_OBJECT
public:
    LanguageTile(const QString &nativeName, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected = false;
    QColor m_fill = Qt::transparent;
    QVariantAnimation m_animation;
};
