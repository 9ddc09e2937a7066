#pragma once
// A small dialog that asks for the two ends of the density range.

#include <QWidget>
#include <optional>
#include <utility>

// The lower and upper end as typed (0 to 255 each), or nullopt on a cancel.
std::optional<std::pair<int, int>> askRange(QWidget* parent, int lower, int upper);
