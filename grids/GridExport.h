#pragma once
// The files a grid window is exported to, made from a snapshot of texts
// (UTF-8) that the window took on the user-interface thread: tab-separated
// text, the spreadsheet form (an HTML table behind a windows-1251 head,
// grouped numbers without their blanks) and the web page. The bytes are
// Windows-1251 with CR LF line ends; a character the code page lacks
// becomes "?". Writing goes to a temporary file beside the target, renamed
// over it when complete, so that no reader ever sees half a file and a
// failed export leaves the old file as it was. Plain C++: the worker thread
// runs it.
#include <string>
#include <string_view>
#include <vector>

//! The export forms, as the save dialog's filters number them.
enum TExportFilter : int {
    efText = 1,
    efSpreadsheet = 2,
    efWebPage = 3,
    efNothing = 4,
};

//! The save dialog's filter text.
extern const char* const ExportDialogFilter;

//! The texts of a text export: every column's title, then one row of
//! fields per item.
struct TTextExport {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
};

//! One cell of an exported table.
struct TTableCell {
    std::string text;
    int align = 0;  //!< ColAlign*
};

//! An exported table: the header and the rows as the grid shows them.
//! With row numbers, the header's first cell is "№" and every row starts
//! with its number; both are written as header-like cells.
struct TTableExport {
    bool rowNumbers = true;
    std::vector<std::string> header;
    std::vector<std::string> numbers;
    std::vector<std::vector<TTableCell>> rows;
};

//! The spreadsheet head (89 characters and a line feed).
extern const char* const SpreadsheetHead;

//! The header line of a text export: the titles joined by tabs, every
//! character of .,:;!?-+*/()[]{}<>&^%$#@~`'" replaced by "_".
std::string TextHeaderLine(const std::vector<std::string>& titles);
//! The whole text export, in Windows-1251, every line ending in CR LF.
std::string TextExportBytes(const TTextExport& data);
//! Text that a browser reads as text: & < > " escaped.
std::string HtmlEscape(std::string_view text);
//! A cell whose whole text is a number grouped by blanks ("-1 234 567.89")
//! without the blanks; any other text as it is.
std::string UngroupNumber(std::string_view text);
//! The table as HTML (UTF-8), every line ending in CR LF; `ungroup` takes
//! the blanks out of grouped numbers.
std::string TableHtml(const TTableExport& table, bool ungroup);
//! The spreadsheet form: the head, then the table with grouped numbers
//! ungrouped, without the table's last CR LF; in Windows-1251.
std::string SpreadsheetBytes(const TTableExport& table);
//! The web page: the same head and the table as the grid shows it.
std::string WebPageBytes(const TTableExport& table);

//! Writes the bytes to a new temporary file in the target's folder and
//! renames it over the target. False with the reason in `error` when any
//! step failed; the temporary file is gone then and the target untouched.
bool WriteExportFile(const std::string& path, std::string_view bytes, std::string* error);
