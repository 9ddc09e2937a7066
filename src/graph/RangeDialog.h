#pragma once
// A small dialog that asks for the two ends of the density range.

#include <QWidget>
#include <optional>
#include <utility>

#include "core/Quantity.h"

// The lower and upper end as typed (0 to 255 each), or nullopt on a cancel. With a
// quantity the ends are its graph levels, shown and typed in its own units: the
// lower as where its level starts, the upper as where its level ends.
std::optional<std::pair<int, int>> askRange(QWidget* parent, int lower, int upper,
                                            std::optional<Quantity> units = std::nullopt);
