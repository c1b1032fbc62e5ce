#pragma once

#include <QString>
#include <vector>

// One entry of a folder tree: a file (no children) or a folder with its entries in listing order.
// A folder that could not be listed is the node "Error" with no children.
struct DirectoryTreeNode
{
    QString name;
    bool isFile = false;
    std::vector<DirectoryTreeNode> children;
};
