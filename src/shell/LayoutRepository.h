#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <optional>

// Which home panels are shown, where the history panel sits and how large the panels are, kept in
// "layout_config.json". One record lives for the whole process; it holds ratios, so the panels
// scale with the window.
class LayoutRepository
{
public:
    bool showLeft = false;
    bool showHistory = false;
    bool onTheRight = true;
    double leftHeightRatio = 0.3;
    double leftWidthRatio = 0.2;
    double rightWidthRatio = 0.2;

    bool operator==(const LayoutRepository &) const = default;

    // The process-wide record; defaults until loadLayout has run.
    static LayoutRepository &current();

    // Replaces the process-wide record by what the file holds.
    static void loadLayout();

    // Missing or empty file: the defaults are written back. Anything else that cannot be used
    // (bad JSON, white space only, wrong types) gives the defaults and leaves the file alone.
    static LayoutRepository readLayoutFile();
    static LayoutRepository writeDefaultLayout(const QString &file);

    static OrderedJson layoutToJson(const LayoutRepository &layout);
    // A missing key or null takes the default; a flag that is not a boolean or a ratio that is not
    // a number makes the whole object unusable.
    static std::optional<LayoutRepository> layoutFromJson(const OrderedJson &json, QString *error = nullptr);

    struct Change
    {
        std::optional<bool> showLeft = {};
        std::optional<bool> showHistory = {};
        std::optional<bool> onTheRight = {};
        std::optional<double> leftHeightRatio = {};
        std::optional<double> leftWidthRatio = {};
        std::optional<double> rightWidthRatio = {};
    };
    // Applies the given values to the process-wide record and saves it.
    static void updateLayout(const Change &change);
    // Writes the process-wide record; a failure is logged and changes nothing else.
    static bool saveLayout();

    static constexpr const char *fileName = "layout_config.json";
};
