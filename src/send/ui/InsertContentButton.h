#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>
#include <QVariantAnimation>
#include <optional>

class SendActions;

// A file's icon that sends the file's whole content to the chat box when clicked, turning once. A
// button, so the keyboard and a screen reader reach it as they do the others.
class InsertContentButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSpinMs = 500;

    // Sends through `send`, which outlives the button. `iconSize` in logical pixels; 24 when not given.
    InsertContentButton(SendActions &send, const QString &filePath, std::optional<double> iconSize = {},
                        QWidget *parent = nullptr);

    QSize sizeHint() const override;
    double angle() const { return m_angle; }
    // The picture it shows.
    QPixmap icon() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SendActions &m_send;
    QString m_filePath;
    int m_iconSize;
    double m_angle = 0;
    QVariantAnimation m_spin;
};
