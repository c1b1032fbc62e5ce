#pragma once

#include <QString>

// What the AI in a tab is doing; `idle` is where every tab starts.
enum class AnsweringStatus { answering, answered, idle };

// "AnsweringStatus.answered" and so on.
QString answeringStatusText(AnsweringStatus status);
