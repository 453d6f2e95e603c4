/*
 * Keeps a radio value's index within its choices.
 */
#include "admin/model/ValueControls.h"

#include <algorithm>

// With a count of 0 both bounds are -1; a negative count would break clamp's precondition.
void TRadioValue::SetItemIndex(int index) { index_ = std::clamp(index, -1, count_ - 1); }
