// The result printout on the graph.

#include "core/Result.h"
#include "window/frm1.h"

// Prints nothing when the total is not above zero, as the item list is then empty; otherwise each
// item sets its own size and place.
void frm1::PrintResult() {
    const auto items = resultItems(kazu, ten);
    if (items.empty()) return;
    picGraph->setFontSize(9);
    picGraph->setForeColor(0);
    for (const auto& item : items) {
        picGraph->setFontSize(item.fontSize);
        picGraph->setCurrentX(item.x);
        picGraph->setCurrentY(item.y);
        picGraph->Print(item.text);
    }
}
