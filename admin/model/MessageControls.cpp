/*
 * Fills the binding with the addresses of this object's own controls, so a copied binding would
 * still point here.
 */
#include "admin/model/MessageControls.h"

TMessageControls::TMessageControls() {
    binding_.Type = &Type;
    binding_.Modal = &Modal;
    binding_.Critical = &Critical;
    for (int i = 0; i < 8; ++i) binding_.Text[i] = &Text[i];
    binding_.Type1 = &Type1;
    binding_.NickName = &NickName;
    binding_.Certain = &Certain;
}
