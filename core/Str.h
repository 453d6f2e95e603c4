#pragma once
// The bilingual message table: the fixed user-interface text of a message id
// from 0 to 1008, in Russian when LangRus is 1 and in English otherwise.
// Nothing is cached: the language and the key-store settings are read at
// every call, so a switch shows at the next call.
#include <string>

//! 1 = Russian, anything else = English. Bound to the user's settings.
extern int LangRus;

//! The text in the user's language: rus when LangRus is 1, else eng. For
//! our own texts that have no row in the table.
inline const char* Lang(const char* rus, const char* eng) { return LangRus == 1 ? rus : eng; }

//! Where the keys live: 0 = key files in the folder DISK_DIR, anything
//! else = the USB token. Chooses the text pair of the key-store rows.
extern int KeysStore;

//! The folder of the key files; appended to the texts of ids 569 and 570
//! while KeysStore is 0.
extern std::string DISK_DIR;

//! The text of a message id; raises Exception("Str(): requested string is
//! unknown") for an id without a row.
std::string Str(int id);
