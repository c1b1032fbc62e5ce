#pragma once

#include <QPixmap>
#include <QWidget>

// A picture of assets/tutorial/, shown whole at the width it is given (at most `maxWidth`, and at most
// `windowFraction` of the window's width when set), with rounded corners. A picture that cannot be
// loaded logs why and takes no room.
class TutorialPicture : public QWidget
{
    Q_OBJECT
public:
    // `asset` as "assets/tutorial/x.jpg"; read from the program's resources.
    TutorialPicture(const QString &asset, int maxWidth, double windowFraction = 0, QWidget *parent = nullptr);

    bool isLoaded() const { return !m_picture.isNull(); }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return isLoaded(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int pictureWidth(int available) const;

    QPixmap m_picture;
    int m_maxWidth;
    double m_windowFraction;
    QWidget *m_watchedWindow = nullptr;
};
