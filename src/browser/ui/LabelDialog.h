#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for a pinned tab's label (at most 255 characters). Save reports the text as typed; the
// caller ignores blanks.
class LabelDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 255;

    explicit LabelDialog(const QString &label, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

signals:
    void saved(const QString &text);

private:
    QLineEdit *m_field = nullptr;
    QLabel *m_counter = nullptr;
};
