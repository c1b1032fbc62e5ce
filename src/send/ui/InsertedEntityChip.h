#pragma once

#include "send/InsertedEntity.h"

#include <QWidget>
#include <functional>

class QToolButton;

// One chip of the inserted-entity bar: Open (the entity's icon), its name, and remove. The bar
// keeps chips only for the rows in view and binds each to the entity it shows there.
class InsertedEntityChip : public QWidget
{
    Q_OBJECT
public:
    // `remove` gets the index of the chip's entity.
    InsertedEntityChip(std::function<void(int)> remove, QWidget *parent = nullptr);

    void bind(int index, const InsertedEntity &entity);
    int index() const { return m_index; }
    // Open, name, remove: in the order Tab visits them.
    QList<QWidget *> controls() const;

    // Sizes as laid out; the name's width is its text's, up to a limit, plus the button's own.
    struct Metrics
    {
        int iconButtons = 0; // both icon buttons together
        int nameChrome = 0;  // what the name button adds to its text
        int nameLimit = 0;   // longer names are cut with an ellipsis
        int height = 0;
        int widthFor(int textWidth) const;
    };
    Metrics metrics() const;
    static QString shownName(const QString &path);
    static int nameLimit();

private:
    std::function<void(int)> m_remove;
    QToolButton *m_open;
    QToolButton *m_name;
    QToolButton *m_removeButton;
    int m_index = -1;
    QString m_path;
    InsertedEntityType m_type = InsertedEntityType::fileContent;
    QString m_label;
    QString m_iconKey;
};
