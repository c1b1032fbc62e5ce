#include "browser/ui/LabelDialog.h"

#include "shell/Translate.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LabelDialog::LabelDialog(const QString &label, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("labelDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(translate(QStringLiteral("Enter Label")));
    auto *column = new QVBoxLayout(this);
    column->addWidget(UiKit::themedText(translate(QStringLiteral("Enter Label"))));
    m_field = new QLineEdit(label, this);
    m_field->setMaxLength(kMaxLength);
    m_field->setPlaceholderText(translate(QStringLiteral("Label")));
    m_field->setAccessibleName(translate(QStringLiteral("Label"))); // the placeholder goes once typing starts
    column->addWidget(m_field);
    m_counter = new QLabel(this);
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);
    auto updateCounter = [this] {
        m_counter->setText(QString::number(m_field->text().size()) + QLatin1Char('/') + QString::number(kMaxLength));
    };
    connect(m_field, &QLineEdit::textChanged, this, updateCounter);
    updateCounter();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = UiKit::outlinedButton(translate(QStringLiteral("Cancel")), this);
    QPushButton *save = UiKit::filledButton(translate(QStringLiteral("Save")), this);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        emit saved(m_field->text());
        accept();
    });
    connect(m_field, &QLineEdit::returnPressed, save, &QPushButton::click);
}
