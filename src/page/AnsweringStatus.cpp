#include "page/AnsweringStatus.h"

QString answeringStatusText(AnsweringStatus status)
{
    switch (status) {
    case AnsweringStatus::answering:
        return QStringLiteral("AnsweringStatus.answering");
    case AnsweringStatus::answered:
        return QStringLiteral("AnsweringStatus.answered");
    case AnsweringStatus::idle:
        break;
    }
    return QStringLiteral("AnsweringStatus.idle");
}
