#pragma once
// The copy of a received PDF document with its signature page: every
// detached signature file beside the document printed on one more page,
// each with the result of its check, written under the signed-documents
// folder for the viewer to open.
#include <string>
#include <vector>

#include "documents/model/LocalDocuments.h"

namespace localdocs {

//! The detached signatures 1 and 2 of a document that can be read, their
//! non-empty lines in UTF-8 (not checked yet).
std::vector<SignatureBlock> ReadSignatures(const std::string& path);

//! Loads the document, appends the signature page and writes the result to
//! `copyPath` (its folder is made); each block is checked with `check` as
//! it is drawn (a check that raises is a signature not valid). PDF errors
//! raise PDFException: a document that does not load is checked not at all.
void WriteSignedCopy(const std::string& path, std::vector<SignatureBlock> blocks, const CheckRun::Checker& check,
                     const std::string& copyPath);

}  // namespace localdocs
