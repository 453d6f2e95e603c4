/*
 * Defines the single title string that other sources reach through the extern declaration.
 */
#include "core/ApplicationTitle.h"

const char* const ApplicationTitle = "Orlune Client version 2.53";
