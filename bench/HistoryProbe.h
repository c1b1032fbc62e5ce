#pragma once

#include "Report.h"
#include "apply/ApplyUi.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "send/SendActions.h"

#include <QVBoxLayout>
#include <QWidget>

// The history panel's probes of `ui-probe`: each step's longest UI-thread block.
namespace HistoryProbe {
// The history panel in a window, as the home shows it; answers refresh it as the program does.
struct PanelWindow
{
    struct PanelUi : ApplyUi
    {
        ActionHistoryPanel *panel = nullptr;
        void refreshActionHistoryPanel() override
        {
            if (panel)
                panel->refreshActionHistoryPanel();
        }
        // A probe's action asks nothing and refuses nothing: what it was told is reported.
        QStringList told;
        void showErrorSnackBar(const QString &text, int) override { told.append(text); }
        QFuture<bool> confirmChangedFile(const QString &, const QString &message, const QString &) override
        {
            told.append(message);
            return QtFuture::makeReadyFuture(false);
        }
    } ui;
    SendActions noSend;
    QWidget window;
    ActionHistoryPanel *panel;
    PanelWindow()
    {
        window.resize(420, 800);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new ActionHistoryPanel(HistoryCardServices{ui, noSend, {}}, &window);
        ui.panel = panel;
        column->addWidget(panel);
    }
};

// A history of `entries` with prompts of `promptKb`: open the panel, "More" up to `cards`,
// "Expand all", "Collapse all", a search, back.
int probeHistoryPanel(Report &report, qint64 entries, qint64 promptKb, qint64 cards);
// `answers` answers of one 2 KB file one after another, the panel open, then Undo All.
int probeWorkday(Report &report, qint64 answers);
} // namespace HistoryProbe
