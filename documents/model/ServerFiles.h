#pragma once
// The server's documents as their dialog lists them, without the dialog:
// the server folder and caption of each kind of listing, the names of a
// list answer, who may receive which file, the description of a file's
// report code and the progress of a download.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace serverfiles {

//! The kinds of listing, in the order of the dialog's choice.
enum Type { Actual = 0, Archive = 1, Common = 2, Invoice = 3, Version = 4 };

struct Listing {
    std::string folder;
    std::string caption;
    //! The listing is of a date: the calendar shows.
    bool dated = false;
};

//! The server folder and caption of a kind of listing for the firm (its
//! code padded with "_") and the date.
Listing ListingOf(int type, const std::string& paddedFirm, std::chrono::year_month_day date);

//! A list answer: the names after each entry's last "/" (empty for an
//! entry that ends in one), and the folder of the last entry (no entry
//! leaves the folder as it was).
struct Names {
    std::vector<std::string> names;
    std::string folder;
};
Names ListedNames(const std::vector<std::string>& entries, const std::string& folder);

//! May the user receive the file: a file that is no PDF, a name beginning
//! "A" or with "I" second, any file of the common listing, or one whose
//! first letter is the code of a market the terminal holds.
bool HasRights(const std::string& name, int type, const std::function<bool(const std::string& code)>& marketCode);

//! The description of the report code of a file name (its first three
//! characters, compared upper-cased); "- unknown -" when none is held.
std::string ReportDescText(const std::string& fileName);

//! Upper case of Windows-1251 text: Latin and Cyrillic letters.
std::string Upper1251(std::string s);

//! The progress in percent of `received` sections of `count`.
int Progress(int received, int count);

}  // namespace serverfiles
