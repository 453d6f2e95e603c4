#pragma once
// The transit order's report as the viewer shows it, without the viewer:
// the report file's lines (already split and in Windows-1251, box drawing
// made plain) as UTF-8 text, the pages they take,
// and the page and zoom edits' rules.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transitreport {

//! The lines as shown: UTF-8, a line feed inside a line a blank, every
//! other character as the file has it. Empty lines stay.
std::vector<std::string> ShownLines(const std::vector<std::string>& cp1251Lines);

//! The pages the lines take at that many lines a page; an empty report
//! takes one page.
int PageCount(std::size_t lines, int linesPerPage);

//! The page a typed page text asks for: a signed 32-bit integer, bounded
//! to 1..pages; none when the text is no such number.
std::optional<int> TypedPage(std::string_view text, int pages);

//! The zoom in percent, 10 to 300 in steps of 10.
int SteppedZoom(int zoom, int steps);

}  // namespace transitreport
