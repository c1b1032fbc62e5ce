#pragma once

#include <QComboBox>

// A drop-down that a screen reader names by its label (its accessible name) and reads its choice
// as the value. Qt on Linux names every combo box by its current text, so "Language" was heard as
// "English".
class LabelledComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LabelledComboBox(QWidget *parent = nullptr);
};
