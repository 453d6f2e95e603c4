#pragma once
// What the feature folders need of the main window, gathered from it once
// for each feature as the program registers the feature.
#include "dbexport/ExportFeature.h"
#include "documents/DocumentsFeature.h"

class TMainForm;

//! The main window as the documents' commands need it: their parent, the
//! session's documents, the first-update wait, the current sector and
//! firm, and the firm-and-sector picker.
TDocumentsHost DocumentsHostOf(TMainForm& main);
//! The main window as the database export needs it: its parent, the
//! settings file and the session's identity.
TExportHost ExportHostOf(TMainForm& main);
